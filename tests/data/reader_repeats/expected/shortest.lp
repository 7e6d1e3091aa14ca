Maximize
 obj: 0 o_P1_P2
Subject To
 keep: o_P1_P2 + o_P2_P1 <= 1
 c2: o_P3_P4 <= 1
 c3: o_P4_P3 <= 1
 c4: o_P1_P3 + o_P3_P1 <= 1
 c5: o_P2_P3 + o_P3_P2 <= 1
Bounds
Binaries
 o_P1_P2
 o_P2_P1
 o_P3_P4
 o_P4_P3
 o_P1_P3
 o_P3_P1
 o_P2_P3
 o_P3_P2
End
