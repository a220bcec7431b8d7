# Audio, RIFF and video streams: sox, ffmpeg and abc2midi files, and the built MTS and APE samples.
samples_script=make-carving-audio-video-samples.sh
samples_args=
velta_types=wav,au,aif,mp3,ape,mid,avi,flv,mkv,wmv,swf,mts,rm
photorec_types=riff,au,aif,mp3,ape,mid,flv,mkv,asf,swf,m2ts,rm
fragment=clip.avi,tone.mp3
