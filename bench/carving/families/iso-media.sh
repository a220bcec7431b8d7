# MP4, 3GPP and QuickTime files of many brands and top-level box layouts (ffmpeg's, a camera's uuid atom, 64-bit
# media data), beside an AVIF picture and a JPEG.
samples_script=make-carving-isomedia-samples.sh
samples_args=
velta_types=mp4,mov,3gp,jpg
photorec_types=mov,jpg
fragment=clip-mp41.mp4
