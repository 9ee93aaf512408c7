# The input-to-frame latency of the viewer, the bare GLUT baseline and the
# baseline that draws one triangle, as cumulative distributions over every
# paced motion event of every run.
#
#   gnuplot -e "data_dir='DIR'; out='FILE.png'; viewer_median=M; baseline_median=M; triangle_median=M;
#               x_max=MS" latency.gp
#
# DIR holds latency-viewer.dat, latency-baseline.dat and latency-triangle.dat
# from bench-driver; the latency axis stops at x_max.

set terminal pngcairo size 900,540 enhanced font "sans,11"
set output out
set title "Input to frame: XTEST motion during a drag to the next completed swap"
set xlabel "latency (ms)"
set ylabel "fraction of events at or below"
set yrange [0:1]
set xrange [0:x_max]
set grid
set key bottom right
set style line 1 lc rgb "#1f77b4" lw 2
set style line 2 lc rgb "#d62728" lw 2
set style line 3 lc rgb "#7f7f7f" lw 1.5 dt 2
set arrow 1 from viewer_median, 0 to viewer_median, 0.5 nohead ls 1 dt 3
set arrow 2 from baseline_median, 0 to baseline_median, 0.5 nohead ls 2 dt 3
plot data_dir."/latency-viewer.dat" using 1:2 with steps ls 1 \
         title sprintf("transform-viewer (median %.2f ms)", viewer_median), \
     data_dir."/latency-baseline.dat" using 1:2 with steps ls 2 \
         title sprintf("bare GLUT baseline: clear and swap (median %.2f ms)", baseline_median), \
     data_dir."/latency-triangle.dat" using 1:2 with steps ls 3 \
         title sprintf("baseline drawing one triangle (median %.2f ms)", triangle_median)
