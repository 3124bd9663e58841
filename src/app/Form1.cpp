/*
 * Form1::start ignores the application it is given and returns 0 at once.
 */
#include "Form1.h"
int Form1::start(QApplication &) {
    return 0;
}
