# JPEG photos and ISO-media clips.
samples_script=make-carving-samples.sh
samples_args=--large
velta_types=jpg,mp4,mov,3gp
photorec_types=jpg,mov
fragment=clip.mp4,photo-wide.jpg
