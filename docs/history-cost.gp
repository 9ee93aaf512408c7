# The history's costs against its length, from the columns that
# `node web/bench/history-cost.mjs --data FILE` writes:
#   gnuplot -e "data='FILE'" docs/history-cost.gp   (writes docs/history-cost.png)
if (!exists("data")) data = 'build-web/history-cost.tsv'
set terminal png size 900,380 font ',10'
set output 'docs/history-cost.png'
set multiplot layout 1,2
set xlabel 'inputs in the history'
set xrange [0:21000]
set grid
set key top left
set ylabel 'ms'
set yrange [0:*]
set title 'A step of the History slider (input to frame)'
plot data using 1:2 with linespoints lw 2 pt 7 title 'median', \
     data using 1:3 with linespoints lw 1 pt 6 title 'p95'
set ylabel 'MiB'
set title 'Memory'
plot data using 1:4 with linespoints lw 2 pt 7 title 'checkpoints', \
     data using 1:5 with linespoints lw 2 pt 5 title 'page heap (JavaScript)'
unset multiplot
