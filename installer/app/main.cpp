/*
 * Program entry: runs a CSetupApp with the arguments and returns its status.
 */
#include "setup_app.h"

int main(int argc, char **argv) {
    return vorn::setup::CSetupApp().run(argc, argv);
}
