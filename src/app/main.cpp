/*
 * Passes the command line to svplot_main and returns its exit status.
 */
#include "app/run.h"

int main(int argc, char **argv)
{
    return svplot_main(argc, argv);
}
