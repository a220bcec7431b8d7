# Vector drawings and 3D meshes: EMF, WMF, EPS with previews, DXF and 3DS. PhotoRec knows no 3DS and finds EPS only
# by its PostScript text, not by the binary header of files with previews.
samples_script=make-carving-drawings-samples.sh
samples_args=
velta_types=wmf,emf,eps,dxf,3ds,dwg,fh11
photorec_types=emf,wmf,ps,dxf,dwg,fh10
fragment=grid.dxf,rings.wmf
