set pgppath=c:\tavelin
set path=c:\tavelin;%path%
set tz=-3
