# TIFF and camera raw (NEF, CR2, CRW) and raster pictures (PNG, GIF, BMP, ICO, PSD, PSP, CPT). PhotoRec has no CPT
# and takes NEF and CR2 under its TIFF family.
samples_script=make-carving-pictures-samples.sh
samples_args=
velta_types=bmp,cpt,cr2,crw,gif,ico,nef,png,psd,psp,tif
photorec_types=bmp,crw,gif,ico,png,psd,psp,tif
fragment=picture.png,picture-ii.tif
