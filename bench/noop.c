/* The process floor: a program that does nothing. Starting it costs what any program pays to
   exist (fork, exec, the dynamic loader, exit) before it reads a byte. */
int main(void)
{
    return 0;
}
