// Linked with the whole of one engine layer and the layers below it: an unresolved symbol means the
// layer calls into a layer above it.
int main() { return 0; }
