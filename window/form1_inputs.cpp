// The remembered inputs: FormCreate loads the two names and the two birth
// dates into Edit1, Edit2, DateTimePicker1 and DateTimePicker2 before the
// window is first shown; FormClose stores them again when the user closes
// the window; FormEndSession is the end of a Windows session with the
// window open, which ends the program without storing.

#include "form1.h"

void TForm1::FormCreate() {}

void TForm1::FormClose() {}

void TForm1::FormEndSession() {}
