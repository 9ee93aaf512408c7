# The input-to-frame latency of the viewer and the bare GLUT baseline, as
# cumulative distributions over every paced motion event of every run.
#
#   gnuplot -e "data_dir='DIR'; out='FILE.png'; viewer_median=M; baseline_median=M" latency.gp
#
# DIR holds latency-viewer.dat and latency-baseline.dat from bench-driver.

set terminal pngcairo size 900,540 enhanced font "sans,11"
set output out
set title "Input to frame: XTEST motion during a drag to the next completed swap"
set xlabel "latency (ms)"
set ylabel "fraction of events at or below"
set yrange [0:1]
set xrange [0:*]
set grid
set key bottom right
set style line 1 lc rgb "#1f77b4" lw 2
set style line 2 lc rgb "#d62728" lw 2
set arrow 1 from viewer_median, 0 to viewer_median, 0.5 nohead ls 1 dt 2
set arrow 2 from baseline_median, 0 to baseline_median, 0.5 nohead ls 2 dt 2
plot data_dir."/latency-viewer.dat" using 1:2 with steps ls 1 \
         title sprintf("transform-viewer (median %.2f ms)", viewer_median), \
     data_dir."/latency-baseline.dat" using 1:2 with steps ls 2 \
         title sprintf("bare GLUT baseline (median %.2f ms)", baseline_median)
