#pragma once
// Included last by every source file of the reader: the reader reaches files, the
// console, the clock, the exit and the running of other work only through the virtual PC,
// so these host facilities must not appear in its code. A use after this header fails to
// compile.

#pragma GCC poison fopen freopen fclose fread fwrite printf fprintf puts putchar getchar
#pragma GCC poison exit abort _Exit quick_exit atexit system getenv
#pragma GCC poison cout cerr clog cin
#pragma GCC poison fstream ifstream ofstream filesystem open openat creat
#pragma GCC poison time clock gettimeofday chrono rand srand random_device
#pragma GCC poison thread jthread this_thread async
