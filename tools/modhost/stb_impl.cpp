// The one translation unit that holds the stb image reader and writer.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_FAILURE_USERMSG
// Only the formats the host reads. The others would take any few bytes
// for a picture: a TGA header has no signature, so a damaged file of ten
// bytes read as one claimed a quarter of a billion pixels of nothing.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_PNM
#include <stb_image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
