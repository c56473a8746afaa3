// The one translation unit that holds the stb image reader (for BMP files)
// and writer.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_FAILURE_USERMSG
// Only BMP: the other formats have their own libraries, and some of the
// rest would take any few bytes for a picture (a TGA header has no signature).
#define STBI_ONLY_BMP
#include <stb_image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
