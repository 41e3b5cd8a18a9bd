%
(Flange plate 120 x 80: bolt circle, hole rows, a grid and a milled bore)
(Drill 5 mm in G54, the bore in G55 via a macro)
N10 G21 G90 G17
N20 G10 L2 P1 X0 Y0
N30 G10 L2 P2 X90 Y40
N40 G54
N50 G0 Z5
(Outline of the plate)
N60 G0 X-10 Y-10
N70 G1 Z-1 F300
N80 G1 X110 F800
N90 Y70
N100 X-10
N110 Y-10
N120 G0 Z5
(Bolt circle of eight holes about X30 Y30)
N130 G81 Z-8 R2 F150 L0
N140 G34 X30 Y30 I20 J22.5 K8
(Two rows of holes, the second from a loop)
N150 #1=0
N160 WHILE[#1LT2]DO1
N170 G35 X0 Y[-5+#1*70] I12 J0 K9
N180 #1=#1+1
N190 END1
(A grid of 3 x 3 holes)
N200 G37.1 X60 Y15 I8 P3 J8 K3
N210 G80
(Milled bore in the second work offset)
N220 G55
N230 G65 P9001 R12 Z-4
N240 G54 G0 Z20
N250 M30
O9001 (bore: circle milling in steps of 2 mm down to Z#26)
#2=0
WHILE[#2GT#26]DO1
#2=#2-2
G0 X0 Y0
G1 Z#2 F200
G13 I#18
END1
G0 Z5
M99
%
