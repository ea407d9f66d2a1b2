iec61000-4-6-cdn.bminfo
 .15 
 80 
True
 1 
 1 
 1 
 1 
False

 1 
 1 
 80 
 1 
 0 
 0 
 0 
 0 
False
 0 
-6 
 2 
 .2 
 1 
False
 0 
True
True
 0 
 150 
True
False





