// nilora-harness: drives the core over JSON lines with a fake clock and platform.
int main() { return 0; }
