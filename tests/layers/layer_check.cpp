// Links one layer library whole with only the layers below it (see CMakeLists.txt): building
// this program is the check.
int main() { return 0; }
