#pragma once
// Included last by every source file of the reader: the reader reaches files, the
// console, the clock and the exit only through the virtual PC, so these host facilities
// must not appear in its code. A use after this header fails to compile.

#pragma GCC poison fopen freopen fclose fread fwrite printf fprintf puts putchar getchar
#pragma GCC poison exit abort _Exit quick_exit atexit system getenv
#pragma GCC poison cout cerr clog cin
#pragma GCC poison time clock gettimeofday rand srand random_device
