# Office documents (ZIP-based and compound) and archives.
samples_script=make-carving-containers-samples.sh
samples_args=
velta_types=84,25,83,60,13,55,24,82,59,47,35,12,66,73,41
photorec_types=zip,doc,gz,cab,rar,tar,lzh
fragment=letter.doc,archive.zip
