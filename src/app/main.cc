// placeholder: its owner replaces this file
int main() { return 0; }
