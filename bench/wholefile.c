/* The whole-file floor: what any program pays that reads its input whole and writes its output
   whole. Reads the input into one buffer, touches every byte (a sum, printed on standard output
   so that the pass is kept), and writes the buffer to the output, a file of the same size.

     wholefile <input> <output>

   Exit status 0 on success, 1 when a file cannot be read or written, 2 on a usage error. */
#include <stdio.h>
#include <stdlib.h>

static int fail(const char* what, const char* name)
{
    fprintf(stderr, "wholefile: cannot %s %s\n", what, name);
    return 1;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: wholefile <input> <output>\n");
        return 2;
    }
    FILE* input = fopen(argv[1], "rb");
    if (input == NULL || fseek(input, 0, SEEK_END) != 0) return fail("read", argv[1]);
    const long length = ftell(input);
    if (length < 0 || fseek(input, 0, SEEK_SET) != 0) return fail("read", argv[1]);
    const size_t size = (size_t)length;
    unsigned char* buffer = malloc(size + 1);
    if (buffer == NULL || fread(buffer, 1, size, input) != size) return fail("read", argv[1]);
    fclose(input);

    unsigned long sum = 0;
    for (size_t i = 0; i < size; i++) sum += buffer[i];

    FILE* output = fopen(argv[2], "wb");
    if (output == NULL || fwrite(buffer, 1, size, output) != size || fclose(output) != 0) {
        return fail("write", argv[2]);
    }
    free(buffer);
    printf("%lu\n", sum);
    return 0;
}
