# Documents, fonts, help files, mail stores and databases. PhotoRec reads RTF and HTML as text ("txt"), DBX with its
# PST hint, and has no HLP or MNY format.
samples_script=make-carving-documents-samples.sh
samples_args=
velta_types=pdf,rtf,htm,chm,hlp,ttf,pst,dbx,mdb,mny,one
photorec_types=pdf,txt,chm,ttf,pst,mdb,one
fragment=sans.ttf,report.rtf
