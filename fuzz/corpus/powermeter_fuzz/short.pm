Short PM
 13 
*RST
FREQ
MHZ
CH1
CH2
