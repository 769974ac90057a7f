// A sample batch job for the message check.
void BAT_MsgText(const char *text, int number);
void job() {
    BAT_MsgText(nullptr, 150);  // its text wants a value
    BAT_MsgText("twelve", 151); // its text has no place for the value
    BAT_MsgText("twelve", 152); // right
}
