# Audio, RIFF and video streams: sox, ffmpeg and abc2midi files, and the built MTS, APE and file-type-less QuickTime
# samples.
samples_script=make-carving-audio-video-samples.sh
samples_args=
velta_types=wav,au,aif,mp3,ape,mid,avi,flv,mkv,wmv,swf,mts,rm,mov
photorec_types=riff,au,aif,mp3,ape,mid,flv,mkv,asf,swf,m2ts,rm,mov
fragment=clip.avi,tone.mp3
