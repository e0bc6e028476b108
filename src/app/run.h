// The main routine of svplot.
#pragma once

int svplot_main(int argc, char **argv);
