// stb_truetype's implementation for the page and the Windows program; Linux builds link Debian's libstb.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
