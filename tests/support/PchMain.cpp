// The owner of one kind of the tests' precompiled header: a program that
// does nothing, built only so that its header can be reused.
int main()
{
    return 0;
}
