# Compressed size against encoding speed, one point per coder and mode.
# Usage: gnuplot -e "data='latest.tsv'; out='latest.png'" chart.gp
# The data file has the columns: mode, family, size %, encode x real time, decode x real time.
set terminal pngcairo size 1000,640 enhanced font "Sans,10"
set output out
set datafile separator "\t"
set title "Lossless coders: size against encoding speed (CPU time, one core)"
set xlabel "encoding speed (x real time, log scale; faster to the right)"
set ylabel "compressed size (% of PCM; smaller is better)"
set logscale x
set grid xtics ytics mxtics
set key top left box opaque
set offsets graph 0.08, graph 0.25, graph 0.08, graph 0.08
families = "orvane20 flac wavpack"
colors = "#d62728 #1f77b4 #2ca02c"
plot for [i=1:words(families)] data using (strcol(2) eq word(families, i) ? $4 : NaN):3 \
       with points pt 7 ps 1.6 lc rgb word(colors, i) title word(families, i), \
     data using 4:3:1 with labels left offset char 1,0.5 font "Sans,9" notitle
