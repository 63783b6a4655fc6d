;; ærafovac¡ vzory: *JMENO,popis; pak jedna ýada Ÿar na ý dek:
;; 0,0,£hel,poŸ tek x,poŸ tek y,posun pod‚l Ÿ ry,rozteŸ,Ÿ rky (z porn  = mezera)
*steel,Ocel - çikm‚ Ÿ ry 45 st.
0,0,45,0,0,0,3
*LINE0,Vodorovn‚ Ÿ ry
0,0,0,0,0,0,3
*LINE45,æikm‚ Ÿ ry 45 st.
0,0,45,0,0,0,4
*LINE90,Svisl‚ Ÿ ry
0,0,90,0,0,0,3
*LINE135,æikm‚ Ÿ ry 135 st.
0,0,135,0,0,0,4
*CROSS,Pravo£hl  mý¡§
0,0,0,0,0,0,4
0,0,90,0,0,0,4
*CROSS45,Koso£hl  mý¡§ 45 st.
0,0,45,0,0,0,4
0,0,135,0,0,0,4
*DASHED,¬ rkovan‚ Ÿ ry
0,0,45,0,0,1.5,4,3,-1
*DOTTED,TeŸkovan‚ Ÿ ry
0,0,0,0,0,1,2,0,-1
*BRICK,Ciheln‚ zdivo
0,0,0,0,0,0,3
0,0,90,0,0,3,4,3,-3
0,0,90,4,0,3,4,-3,3
*CONCRETE,Beton
0,0,45,0,0,0,6,2,-1,0.25,-1
0,0,135,0,0,3,6,0.75,-3
0,0,45,1.5,0,2,6,0.25,-2,0.25,-2
*EARTH,Zemina
0,0,0,0,0,6,6,6,-6
0,0,0,0,1,6,6,6,-6
0,0,0,0,2,6,6,6,-6
0,0,90,0,3,6,6,3,-9
0,0,90,2,3,6,6,3,-9
0,0,90,4,3,6,6,3,-9
