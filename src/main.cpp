// The host program: hands its command line to the application library.
#include "app/app_entry.h"

int main(int argc, char **argv)
{
    return kovraAppMain(argc, argv);
}
