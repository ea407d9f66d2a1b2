/lab/calibrations/CDN M3 10 V.bminfo
 .15 
 80 
True
 1 
 .5 
 1 
 3 
True
/lab/lists/clock harmonics.lst
 10.5 
 1 
 80 
 1 
 2.5 
 .4 
 .5 
 1000 
False
 0 
-6 
 .1 
 .25 
 1 
True
-3.5 
True
True
-1 
 150 
True
False





