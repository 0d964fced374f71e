/* The giflib program that extract_bench runs beside `gifpage extract`: the
 * same job done with giflib's file-name reader, written as a giflib user
 * writes such a tool (in C, without the C++ runtime).
 *
 *     giflib_extract FILE -o OUT.pgm [--all]
 *
 * writes page 1 (with --all every page, OUT's %d replaced by the page number)
 * as a PGM of the page's palette indices, and names each file on standard
 * output, as gifpage does. Each file is written as gifpage writes its files:
 * under a temporary name taken exclusively, then renamed when complete. */
#include <fcntl.h>
#include <gif_lib.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static void PageName(const char* pattern, int page, char* name, size_t size) {
    const char* at = strstr(pattern, "%d");
    if (at == NULL) {
        snprintf(name, size, "%s", pattern);
    } else {
        snprintf(name, size, "%.*s%d%s", (int)(at - pattern), pattern, page, at + 2);
    }
}

static int WritePgm(const char* name, const SavedImage* image) {
    char temporary[4160]; /* the name and the longest suffix */
    snprintf(temporary, sizeof temporary, "%s.giflib-%d.tmp", name, (int)getpid());
    int created = open(temporary, O_RDWR | O_CREAT | O_EXCL, 0644);
    if (created < 0) return 0;
    FILE* file = fdopen(created, "wb");
    if (file == NULL) {
        close(created);
        unlink(temporary);
        return 0;
    }
    int width = image->ImageDesc.Width, height = image->ImageDesc.Height;
    fprintf(file, "P5\n%d %d\n255\n", width, height);
    size_t bytes = (size_t)width * (size_t)height;
    int written = fwrite(image->RasterBits, 1, bytes, file) == bytes;
    written = fclose(file) == 0 && written;
    if (written && rename(temporary, name) == 0) return 1;
    unlink(temporary);
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5 || strcmp(argv[2], "-o") != 0 || (argc == 5 && strcmp(argv[4], "--all") != 0)) {
        fprintf(stderr, "usage: %s FILE -o OUT.pgm [--all]\n", argv[0]);
        return 2;
    }
    int all = argc == 5;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(argv[1], &error);
    if (gif == NULL) {
        fprintf(stderr, "%s: %s\n", argv[1], GifErrorString(error));
        return 1;
    }
    int status = 0;
    if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
        fprintf(stderr, "%s: %s\n", argv[1], GifErrorString(gif->Error));
        status = 1;
    }
    int last = status != 0 ? 0 : all ? gif->ImageCount : 1;
    for (int page = 1; page <= last; ++page) {
        const SavedImage* image = &gif->SavedImages[page - 1];
        char name[4096];
        if (all) {
            PageName(argv[3], page, name, sizeof name);
        } else {
            snprintf(name, sizeof name, "%s", argv[3]);
        }
        if (!WritePgm(name, image)) {
            fprintf(stderr, "cannot write %s\n", name);
            status = 1;
            break;
        }
        printf("page %d -> %s (%d x %d)\n", page, name, image->ImageDesc.Width, image->ImageDesc.Height);
    }
    DGifCloseFile(gif, &error);
    return status;
}
