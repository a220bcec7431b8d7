# TIFF and camera raw (NEF, CR2, CRW), raster pictures (PNG, GIF, BMP, ICO, PSD, PSP, CPT) and JPEGs of the frame
# types besides baseline. PhotoRec has no CPT and takes NEF and CR2 under its TIFF family.
samples_script=make-carving-pictures-samples.sh
samples_args=
velta_types=bmp,cpt,cr2,crw,gif,ico,jpg,nef,png,psd,psp,tif
photorec_types=bmp,crw,gif,ico,jpg,png,psd,psp,tif
fragment=picture.png,picture-ii.tif
