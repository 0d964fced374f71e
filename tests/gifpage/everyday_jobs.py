#!/usr/bin/python3
"""End-to-end tests of gifpage at the jobs people bring to an animated-GIF
tool: build from PNGs, insert and replace pages, optimise, read damaged
files, and the traps that lose pictures or quality without a word. Each
test runs gifpage as a user does and checks the bytes, pixels and messages
against Pillow, ImageMagick and gifsicle.

Run by CTest, one group at a time (see CMakeLists.txt):
  everyday_jobs.py --gifpage PATH [--runner WINE] --corpus DIR --group NAME
"""
import json
import math
import os
import shutil
import signal
import subprocess
import sys
import time

from PIL import Image, ImageSequence

import end_to_end
from end_to_end import GIFSICLE, SETTINGS, WorkFolder, corpus, gifpage_json_lines, imagemagick_frames, normalised, \
    rgba_of, run_gifpage


def on_wine():
    return bool(SETTINGS["runner"])


def sprite_frames(folder, count=5, size=(48, 32)):
    """PNG frames of a red ball moving over nothing (fully transparent)."""
    names = []
    for i in range(count):
        image = Image.new("RGBA", size, (0, 0, 0, 0))
        image.paste((220, 30, 30, 255), (4 + 8 * i, 10, 12 + 8 * i, 18))
        image.paste((250, 250, 250, 255), (6 + 8 * i, 12, 8 + 8 * i, 14))
        name = os.path.join(folder, "sprite-%d.png" % i)
        image.save(name)
        names.append(name)
    return names


def scene_frames(folder, count=6, size=(120, 80)):
    """PNG frames of a ball crossing a sky of far more than 256 colours, as
    the demo makes them."""
    names = []
    for i in range(count):
        image = Image.new("RGB", size)
        pixels = []
        bx, by = 15 + i * (size[0] - 30) / (count - 1), size[1] - 18 - 40 * math.sin(math.pi * i / (count - 1))
        for y in range(size[1]):
            for x in range(size[0]):
                if (x - bx) ** 2 + (y - by) ** 2 < 144:
                    pixels.append((200 + int(x - bx), 70, 40))
                else:
                    pixels.append((40 + y, 30 + x // 2 + y // 3, 120 + x))
        image.putdata(pixels)
        name = os.path.join(folder, "scene-%d.png" % i)
        image.save(name)
        names.append(name)
    return names


def photo(path, size=(192, 128), seed=7):
    """A photograph-like picture: ImageMagick's plasma fractal, smoothed."""
    subprocess.run([end_to_end.CONVERT, "-size", "%dx%d" % size, "-seed", str(seed), "plasma:fractal",
                    "-blur", "0x1", path], check=True, timeout=120)
    return path


def composited(name):
    """The frames of a GIF as gifpage draws them onto the screen, RGBA."""
    folder = os.path.dirname(name)
    pattern = os.path.join(folder, "composited-%d.png")
    run_gifpage("extract", name, "-o", pattern, "--all", "--coalesce", check=0)
    frames = []
    number = 1
    while os.path.exists(pattern % number):
        frames.append(normalised(rgba_of(pattern % number)[1]))
        os.remove(pattern % number)
        number += 1
    return frames


def psnr(a, b):
    """PSNR in dB of two RGB byte strings of one size."""
    error = sum((x - y) ** 2 for x, y in zip(a, b)) / len(a)
    return float("inf") if error == 0 else 10 * math.log10(255 * 255 / error)


def rgb_of_gif(name):
    with Image.open(name) as image:
        return image.convert("RGB").tobytes()


def file_bytes(name):
    with open(name, "rb") as data:
        return data.read()


class SpriteTests(WorkFolder):
    """make writes PNG frames as whole pictures: the animation shows each
    one exactly, whatever is transparent in it."""

    def test_moving_sprites_composite_to_their_pictures(self):
        frames = sprite_frames(self.folder)
        wanted = [normalised(rgba_of(f)[1]) for f in frames]
        for options in ([], ["--optimize"], ["--global-palette"], ["--optimize", "--global-palette"]):
            with self.subTest(options=options):
                out = self.path("sprite.gif")
                run_gifpage("make", out, *frames, "--delay", "80", *options, check=0)
                self.assertEqual(composited(out), wanted)
                # ImageMagick draws it the same, frame for frame.
                self.assertEqual([normalised(rgba) for _, _, rgba in imagemagick_frames(out, True)], wanted)

    def test_opaque_frames_keep_what_is_below_and_mixed_sizes_still_match(self):
        opaque = end_to_end.write_frame(self.path("opaque.png"), (48, 32), (20, 90, 200))
        small = Image.new("RGBA", (20, 10), (250, 200, 0, 255))
        small.save(self.path("small.png"))
        frames = [opaque, self.path("small.png")] + sprite_frames(self.folder, 2)
        out = self.path("mixed.gif")
        run_gifpage("make", out, *frames, check=0)
        wanted = []
        for f in frames:
            screen = Image.new("RGBA", (48, 32), (0, 0, 0, 0))
            screen.paste(Image.open(f).convert("RGBA"), (0, 0))
            wanted.append(normalised(screen.tobytes()))
        self.assertEqual(composited(out), wanted)

    def test_disposal_by_name_or_number_on_make_and_add(self):
        frames = sprite_frames(self.folder, 3)
        out = self.path("d.gif")
        run_gifpage("make", out, *frames, "--disposal", "previous", check=0)
        self.assertEqual([p["disposal"] for p in gifpage_json_lines("pages", out, "--json")], [3, 3, 3])
        run_gifpage("make", out, *frames, "--disposal=1", check=0)
        self.assertEqual([p["disposal"] for p in gifpage_json_lines("pages", out, "--json")], [1, 1, 1])
        run_gifpage("add", out, frames[0], "--disposal", "background", check=0)
        run_gifpage("add", out, frames[0], "--disposal", "none", "--insert", "1", check=0)
        self.assertEqual([p["disposal"] for p in gifpage_json_lines("pages", out, "--json")], [1, 1, 1, 1, 2])
        code, _, stderr = run_gifpage("make", out, *frames, "--disposal", "sideways")
        self.assertEqual(code, 2)
        self.assertIn("--disposal takes none, background, previous", stderr)


class AddTests(WorkFolder):
    """add puts a page into an existing file, never replaces it whole and
    never creates one."""

    def four_pages(self):
        name = self.copy_of("animated-red-blue.gif")
        return name, file_bytes(name)

    def test_add_never_creates_or_replaces_a_file(self):
        name, before = self.four_pages()
        page = end_to_end.write_frame(self.path("page.png"), (64, 48), (40, 60, 220))
        folder = self.path("folder.gif")
        os.mkdir(folder)
        cut = self.path("cut.gif")
        with open(cut, "wb") as out:
            out.write(before[:1200])
        cases = [
            (1, "missing.gif: no such file; gifpage make writes a new file", [self.path("missing.gif"), page]),
            (1, "folder.gif is a folder, not a GIF file", [folder, page]),
            (1, "cut.gif is cut short", [cut, page]),
            (2, "unknown option --page", [name, page, "--page", "1"]),
            (2, "unknown option --page", [name, page, "--page", "2"]),
        ]
        for status, message, args in cases:
            with self.subTest(args=args):
                code, out, stderr = run_gifpage("add", *args)
                self.assertEqual(code, status, stderr)
                self.assertIn(message, stderr)
                self.assertEqual(file_bytes(name), before)
                self.assertEqual(file_bytes(cut), before[:1200])
                self.assertEqual(os.listdir(folder), [])
                self.assertFalse(os.path.exists(self.path("missing.gif")))
        # The plain add appends: five pages, the first four as they were.
        _, out, _ = run_gifpage("add", name, page, check=0)
        self.assertIn("now 5 pages", out.decode())
        with Image.open(name) as image:
            self.assertEqual(image.n_frames, 5)

    def test_grammar_of_counts(self):
        one = self.copy_of("hat.gif")
        page = end_to_end.write_frame(self.path("page.png"), (10, 10), (40, 60, 220))
        _, out, _ = run_gifpage("add", one, page, "--reduce", check=0)
        self.assertIn("now 2 pages", out.decode())
        _, out, _ = run_gifpage("delete", one, "2", check=0)
        self.assertRegex(out.decode(), r"now 1 page\r?\n")
        code, _, stderr = run_gifpage("extract", one, "-o", self.path("x.png"), "--page", "3")
        self.assertIn("which has 1 page", stderr)


class ColourDepthTests(WorkFolder):
    """A page that needs more colours than the file's depth holds, or that
    reaches outside its screen, is refused unless the user says so."""

    def test_make_gives_the_depth_the_frames_need_and_add_refuses_colour_loss(self):
        two = [end_to_end.write_frame(self.path("two-%d.png" % i), (64, 48), (0, 0, 0), ((8, 8, 30, 30), (255, 255, 255)))
               for i in range(2)]
        out = self.path("two.gif")
        _, text, _ = run_gifpage("make", out, *two, check=0)
        self.assertIn("bit depth 1 (2 colours a frame at most)", text.decode())
        before = file_bytes(out)
        picture = photo(self.path("photo.png"), (64, 48))
        code, _, stderr = run_gifpage("add", out, picture)
        self.assertEqual(code, 1, stderr)
        self.assertIn("needs more than 256 colours, but %s takes pages of bit depth 1 (2 colours at most): "
                      "--reduce" % out, stderr)
        self.assertEqual(file_bytes(out), before)
        _, text, _ = run_gifpage("add", out, picture, "--reduce", check=0)
        self.assertIn("bit depth 1, 2 colours, reduced by", text.decode())
        self.assertEqual(len(gifpage_json_lines("pages", out, "--json")), 3)
        # A photo made into a file of its own keeps 256 colours.
        _, text, _ = run_gifpage("make", self.path("photo.gif"), picture, check=0)
        self.assertIn("bit depth 8", text.decode())
        with Image.open(self.path("photo.gif")) as image:
            self.assertGreater(len(image.convert("RGB").getcolors(100000)), 200)

    def test_a_page_outside_the_screen_is_refused(self):
        base = end_to_end.write_frame(self.path("base.png"), (40, 30), (10, 10, 10), ((1, 1, 5, 5), (200, 0, 0)))
        out = self.path("small.gif")
        run_gifpage("make", out, base, check=0)
        before = file_bytes(out)
        for args in (["--left", "10"], ["--top", "1"]):
            with self.subTest(args=args):
                code, _, stderr = run_gifpage("add", out, base, *args)
                self.assertEqual(code, 1)
                self.assertIn("reaches outside the logical screen of %s (40 x 30)" % out, stderr)
                self.assertEqual(file_bytes(out), before)
        run_gifpage("add", out, base, "--left", "10", "--allow-outside", check=0)
        self.assertEqual(gifpage_json_lines("pages", out, "--json")[1]["left"], 10)


def cut_copy(folder, name, keep):
    target = os.path.join(folder, "cut-" + os.path.basename(name))
    with open(corpus(name), "rb") as data:
        whole = data.read()
    with open(target, "wb") as out:
        out.write(whole[:keep])
    return target


class MessageTests(WorkFolder):
    """Every failure says in a user's words what is wrong with which file,
    with the plug-in's result after it."""

    def test_the_words_for_files_that_are_not_gif(self):
        empty = self.path("empty.gif")
        open(empty, "wb").close()
        text = self.path("notes.gif")
        with open(text, "w") as out:
            out.write("a shopping list\n")
        png = end_to_end.write_frame(self.path("x.png"), (4, 4), (1, 2, 3))
        cut = cut_copy(self.folder, "animated-red-blue.gif", 2500)
        cases = [
            (["info", self.folder], "%s is a folder, not a GIF file" % self.folder),
            (["info", empty], "empty.gif is empty, not a GIF file (fltInfo: FLT_ERR_READ (-7))"),
            (["pages", text], "notes.gif is not a GIF file (it is text) (fltInfo: FLT_ERR_"),
            (["info", png], "x.png is not a GIF file (it is a PNG picture) (fltInfo: FLT_ERR_FORMAT (-9))"),
            (["info", cut], "cut-animated-red-blue.gif is cut short after page 2 of at least 3 "
                            "(fltLoad: FLT_ERR_READ (-7))"),
            (["info", self.path("missing.gif")], "missing.gif: no such file"),
            (["delete", self.path("missing.gif"), "1"], "missing.gif: no such file"),
            (["comment", png], "x.png is not a GIF file (it is a PNG picture)"),
            (["extract", png, "-o", self.path("out.png")], "x.png is not a GIF file (it is a PNG picture)"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                code, _, stderr = run_gifpage(*args)
                self.assertEqual(code, 1, stderr)
                self.assertIn(message, stderr)
                self.assertNotIn("\n(", stderr)


class DamagedFileTests(WorkFolder):
    """A file cut short is read as far as it goes."""

    def test_a_cut_file_is_listed_and_extracted_partly(self):
        whole = corpus("animated-red-blue.gif")
        cut = cut_copy(self.folder, "animated-red-blue.gif", 2900)
        code, out, stderr = run_gifpage("info", cut)
        self.assertEqual(code, 1)
        self.assertIn("pages:           4 readable", out.decode())
        self.assertIn("cut short after page 3 of at least 4", stderr)
        code, out, stderr = run_gifpage("pages", cut, "--json")
        self.assertEqual(code, 1)
        listed = [json.loads(line) for line in out.decode().splitlines()]
        expected = gifpage_json_lines("pages", whole, "--json")
        for page in expected:
            page["whole"] = page["page"] < 4
        self.assertEqual(listed, expected)
        code, out, stderr = run_gifpage("extract", cut, "-o", self.path("page-%d.png"), "--all")
        self.assertEqual(code, 1)
        self.assertIn("cut short after page 3 of at least 4", stderr)
        run_gifpage("extract", whole, "-o", self.path("whole-%d.png"), "--all", check=0)
        for number in (1, 2, 3):
            self.assertEqual(rgba_of(self.path("page-%d.png" % number)), rgba_of(self.path("whole-%d.png" % number)))
        # The cut page: the rows that came as the whole file has them, the
        # rest transparent.
        size, cut_pixels = rgba_of(self.path("page-4.png"))
        _, whole_pixels = rgba_of(self.path("whole-4.png"))
        row = size[0] * 4
        rows = [cut_pixels[r * row:(r + 1) * row] for r in range(size[1])]
        came = [r for r in range(size[1]) if rows[r] == whole_pixels[r * row:(r + 1) * row]]
        self.assertGreater(len(came), 10)
        self.assertLess(len(came), size[1])
        self.assertEqual(came, list(range(len(came))))
        for r in range(len(came), size[1]):
            self.assertEqual(set(rows[r][3::4]), {0}, "row %d" % r)
        self.assertIn("rows of 40 came before the break", out.decode())
        # gifsicle, too, sees four pages in it.
        listing = subprocess.run([GIFSICLE, "-I", cut], stdout=subprocess.PIPE, stderr=subprocess.PIPE).stdout
        self.assertIn(b"4 images", listing)

    def test_pages_reads_control_data_without_decoding(self):
        # Image data that ends before the page's last row: extract cannot
        # decode it all, pages lists the page all the same, since it reads
        # the control data and passes over the image data.
        name = corpus("artificial/pixel-data-not-enough.gif")
        code, out, stderr = run_gifpage("pages", name, "--json")
        self.assertEqual(code, 0, stderr)
        self.assertEqual([(p["page"], p["width"], p["height"], p["whole"]) for p in
                          [json.loads(line) for line in out.decode().splitlines()]], [(1, 2, 2, True)])
        code, _, stderr = run_gifpage("extract", name, "-o", self.path("page.png"))
        self.assertEqual(code, 1)
        self.assertIn("(fltLoad: FLT_ERR_READ (-7))", stderr)


class QuantiserTests(WorkFolder):
    """Photos keep as much of their quality as the best quantiser gives."""

    def setUp(self):
        super().setUp()
        if on_wine():
            self.skipTest("the Windows build quantises by median cut: it has no libimagequant to link")

    def test_photo_psnr_at_least_imagemagicks(self):
        source = photo(self.path("photo.png"))
        wanted = Image.open(source).convert("RGB").tobytes()
        ours = {}
        for option in ("--no-dither", "--dither"):
            out = self.path("ours%s.gif" % option)
            run_gifpage("make", out, source, option, check=0)
            ours[option] = psnr(rgb_of_gif(out), wanted)
        theirs = {}
        for option in ("+dither", "-dither"):
            out = self.path("magick%s.gif" % option)
            args = [option] if option == "+dither" else ["-dither", "FloydSteinberg"]
            subprocess.run([end_to_end.CONVERT, source] + args + ["-colors", "256", out], check=True, timeout=120)
            theirs[option] = psnr(rgb_of_gif(out), wanted)
        self.assertGreaterEqual(ours["--no-dither"], theirs["+dither"], (ours, theirs))
        self.assertGreaterEqual(ours["--dither"], theirs["-dither"], (ours, theirs))

    def test_colours_and_dithering_options(self):
        source = photo(self.path("photo.png"), (64, 48))
        out = self.path("sixteen.gif")
        _, text, _ = run_gifpage("make", out, source, "--colors", "16", check=0)
        self.assertIn("bit depth 4", text.decode())
        with Image.open(out) as image:
            self.assertLessEqual(len(image.convert("RGB").getcolors(1000)), 16)
        run_gifpage("make", self.path("plain.gif"), source, "--colors", "16", "--no-dither", check=0)
        self.assertNotEqual(rgb_of_gif(out), rgb_of_gif(self.path("plain.gif")))
        code, _, stderr = run_gifpage("make", out, source, "--dither", "--no-dither")
        self.assertEqual(code, 2)


class BigFileTests(WorkFolder):
    """Many large frames, delays as GIF keeps them."""

    def test_three_hundred_1080p_frames_in_bounded_memory(self):
        if on_wine():
            self.skipTest("the memory of a program under Wine is Wine's as well: measured in the Linux build")
        size = (1920, 1080)
        # Under the sanitizers the program is many times slower and its
        # memory is the sanitizers' too: a few frames run the same code.
        count = 12 if SETTINGS.get("sanitized") else 300
        frames = []
        for i in range(count):
            image = Image.new("RGB", size, (i % 7 * 30, 40, 90))
            image.paste((230, 200, 20), (i * 6, 400, i * 6 + 80, 480))
            name = self.path("f%03d.png" % i)
            image.save(name, compress_level=1)
            frames.append(name)
        out = self.path("big.gif")
        code, text, stderr = run_gifpage("make", out, *frames, "--delay", "40")
        self.assertEqual(code, 0, stderr)
        peak = resource_children_peak()
        if not SETTINGS.get("sanitized"):
            self.assertLess(peak, 400 * 1024 * 1024, "peak memory %d MB" % (peak // (1 << 20)))
        with Image.open(out) as image:
            self.assertEqual((image.n_frames, image.size), (count, size))
            image.seek(count - 1)
            self.assertEqual(image.convert("RGB").getpixel(((count - 1) * 6 + 10, 410)), (230, 200, 20))

    def test_frames_that_need_a_screen_too_large_are_refused(self):
        Image.new("RGB", (60000, 1)).save(self.path("wide.png"))
        Image.new("RGB", (1, 60000)).save(self.path("tall.png"))
        code, _, stderr = run_gifpage("make", self.path("x.gif"), self.path("wide.png"), self.path("tall.png"))
        self.assertEqual(code, 1)
        self.assertIn("the frames need a logical screen of 60000 x 60000, too large to draw", stderr)
        self.assertFalse(os.path.exists(self.path("x.gif")))

    def test_delays_round_to_hundredths_and_say_so_and_come_per_frame(self):
        frames = sprite_frames(self.folder, 4)
        out = self.path("delays.gif")
        code, _, stderr = run_gifpage("make", out, *frames, "--delay", "5")
        self.assertEqual(code, 0)
        self.assertIn("a delay of 5 ms is stored as 10 ms", stderr)
        self.assertEqual([p["delay"] for p in gifpage_json_lines("pages", out, "--json")], [10] * 4)
        code, _, stderr = run_gifpage("make", out, *frames[:3], frames[3] + ":250", "--delay", "100,54,40")
        self.assertIn("a delay of 54 ms is stored as 50 ms", stderr)
        self.assertEqual([p["delay"] for p in gifpage_json_lines("pages", out, "--json")], [100, 50, 40, 250])
        with Image.open(out) as image:
            self.assertEqual([f.info["duration"] for f in ImageSequence.Iterator(image)], [100, 50, 40, 250])


def resource_children_peak():
    import resource
    return resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024


class OptimizeTests(WorkFolder):
    """Smaller files that composite to the same frames."""

    def gifsicle_size(self, name):
        out = self.path("gifsicle.gif")
        subprocess.run([GIFSICLE, "-O3", name, "-o", out], check=True, timeout=120, stderr=subprocess.DEVNULL)
        return os.path.getsize(out)

    def test_sizes_within_ten_percent_of_gifsicle_and_frames_unchanged(self):
        for kind, frames in (("sprite", sprite_frames(self.folder)), ("scene", scene_frames(self.folder))):
            with self.subTest(kind=kind):
                plain = self.path(kind + ".gif")
                run_gifpage("make", plain, *frames, "--global-palette", check=0)
                small = self.path(kind + "-small.gif")
                run_gifpage("make", small, *frames, "--global-palette", "--optimize", check=0)
                gifsicle = self.gifsicle_size(plain)
                self.assertLessEqual(os.path.getsize(small), 1.1 * gifsicle,
                                     "%s: %d bytes, gifsicle -O3 %d" % (kind, os.path.getsize(small), gifsicle))
                if kind == "sprite":
                    # Few colours: every frame shown exactly.
                    self.assertEqual(composited(small), [normalised(rgba_of(f)[1]) for f in frames])
                else:
                    # Reduced colours: as close to the pictures as the file
                    # written whole.
                    wanted = [rgba_of(f)[1] for f in frames]
                    for ours, whole, picture in zip(composited(small), composited(plain), wanted):
                        self.assertGreater(psnr(ours, picture), psnr(whole, picture) - 0.5)
                # optimize FILE does the same to a file that exists.
                before = composited(plain)
                plain_size = os.path.getsize(plain)
                _, text, _ = run_gifpage("optimize", plain, check=0)
                self.assertIn("bytes (was %d)" % plain_size, text.decode())
                self.assertEqual(composited(plain), before)
                self.assertLessEqual(os.path.getsize(plain), 1.1 * gifsicle)

    def test_optimize_keeps_delays_and_the_loop(self):
        name = self.copy_of("animated-red-blue.gif")
        before = composited(name)
        run_gifpage("optimize", name, "-o", self.path("out.gif"), check=0)
        self.assertEqual(composited(self.path("out.gif")), before)
        pages = gifpage_json_lines("pages", self.path("out.gif"), "--json")
        self.assertEqual([p["delay"] for p in pages], [100, 200, 300, 400])
        self.assertEqual(gifpage_json_lines("info", self.path("out.gif"), "--json")[0]["loopCount"], 2)


class CommandLineTests(WorkFolder):
    """The conventions of a command line: help, versions, --opt=value, --."""

    def test_help_on_every_command_and_the_version(self):
        for command, option in [("info", "--page"), ("pages", "--json"), ("extract", "--coalesce"),
                                ("add", "--insert"), ("make", "--optimize"), ("optimize", "--output"),
                                ("delete", "--safe"), ("comment", "--page")]:
            with self.subTest(command=command):
                code, out, _ = run_gifpage(command, "--help")
                self.assertEqual(code, 0)
                self.assertIn("Usage: gifpage %s" % command, out.decode())
                self.assertIn(option, out.decode())
        code, out, _ = run_gifpage("--version")
        self.assertEqual((code, out.decode().split()[0]), (0, "gifpage"))

    def test_option_equals_value_and_double_dash(self):
        odd = self.path("-odd.gif")
        shutil.copyfile(corpus("animated-red-blue.gif"), odd)
        info = json.loads(run_gifpage("info", "--json", "--page=3", "--", odd, check=0)[1])
        self.assertEqual((info["page"]["number"], info["pageCount"]), (3, 4))

    def test_json_of_a_name_that_is_not_utf8_is_valid(self):
        if on_wine():
            self.skipTest("Windows names are UTF-16: every name is valid Unicode")
        name = os.path.join(self.folder.encode(), b"bad-\xff\xfe.gif")
        shutil.copyfile(corpus("hat.gif"), name)
        command = SETTINGS["runner"] + [SETTINGS["gifpage"], "info", name, "--json"]
        out = subprocess.run(command, stdout=subprocess.PIPE, check=True, timeout=60).stdout
        self.assertEqual(json.loads(out.decode("utf-8"))["file"].encode("utf-8")[-12:],
                         "bad-\ufffd\ufffd.gif".encode("utf-8")[-12:])

    def test_the_manual_page(self):
        manual = SETTINGS.get("manual")
        if not manual:
            self.skipTest("the manual page is made by the Linux build")
        with open(manual) as page:
            text = page.read().replace("\\-", "-").replace("\\fB", "").replace("\\fR", "")
        for word in ("gifpage", "extract", "--optimize", "--safe", "JSON Lines"):
            self.assertIn(word, text)


class InterruptionTests(WorkFolder):
    """An interrupted command leaves no temporary file, and --safe edits
    leave a file every reader opens."""

    def setUp(self):
        super().setUp()
        if on_wine():
            self.skipTest("signals reach a program under Wine through Wine: tested in the Linux build")

    def big_frames(self, count):
        frames = []
        for i in range(count):
            image = Image.effect_noise((1024, 768), 60 + i).convert("RGB")
            name = self.path("noise-%d.png" % i)
            image.save(name, compress_level=1)
            frames.append(name)
        return frames

    def interrupt(self, args):
        """Runs gifpage and sends it SIGTERM once its temporary file is there
        and being written; returns its exit status."""
        command = SETTINGS["runner"] + [SETTINGS["gifpage"]] + args
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 120
        while process.poll() is None and time.monotonic() < deadline:
            if any(n.endswith(".tmp") and os.path.getsize(self.path(n)) > 0 for n in os.listdir(self.folder)):
                break
            time.sleep(0.01)
        process.send_signal(signal.SIGTERM)
        process.wait(timeout=60)
        return process.returncode

    def test_an_interrupted_make_leaves_no_temporary_file(self):
        frames = self.big_frames(20)
        names = sorted(os.listdir(self.folder))
        status = self.interrupt(["make", self.path("anim.gif")] + frames)
        self.assertEqual(status, -signal.SIGTERM)
        self.assertEqual(sorted(os.listdir(self.folder)), names)

    def test_a_safe_edit_interrupted_leaves_the_file_as_it_was(self):
        frames = self.big_frames(10)
        name = self.path("anim.gif")
        run_gifpage("make", name, *frames, check=0)
        before = file_bytes(name)
        names = sorted(os.listdir(self.folder))
        status = self.interrupt(["add", name, frames[0], "--insert", "1", "--safe"])
        self.assertEqual(status, -signal.SIGTERM)
        self.assertEqual(file_bytes(name), before)
        self.assertEqual(sorted(os.listdir(self.folder)), names)
        run_gifpage("add", name, frames[0], "--insert", "1", "--safe", check=0)
        run_gifpage("delete", name, "2", "--safe", check=0)
        self.assertEqual(len(gifpage_json_lines("pages", name, "--json")), 10)
        self.assertEqual(sorted(os.listdir(self.folder)), names)


class WindowsNameTests(WorkFolder):
    """Names beyond the ANSI code page reach the file they name."""

    def test_names_with_greek_letters(self):
        frames = sprite_frames(self.folder, 2)
        shutil.copyfile(frames[0], self.path("Ωmega frame.png"))
        target = self.path("new Ωmega.gif")
        run_gifpage("make", target, self.path("Ωmega frame.png"), frames[1], check=0)
        self.assertEqual(sorted(n for n in os.listdir(self.folder) if n.endswith(".gif")), ["new Ωmega.gif"])
        _, out, _ = run_gifpage("add", target, frames[0], check=0)
        self.assertIn("now 3 pages", out.decode("utf-8"))
        self.assertEqual(sorted(n for n in os.listdir(self.folder) if n.endswith(".gif")), ["new Ωmega.gif"])
        info = json.loads(run_gifpage("info", target, "--json", check=0)[1].decode("utf-8"))
        self.assertEqual((info["pageCount"], os.path.basename(info["file"])), (3, "new Ωmega.gif"))
        code, _, stderr = run_gifpage("add", self.path("Omega.gif"), frames[0])
        self.assertEqual(code, 1)
        self.assertFalse(os.path.exists(self.path("Omega.gif")))


GROUPS = {
    "sprites": [SpriteTests, OptimizeTests],
    "edits": [AddTests, ColourDepthTests, InterruptionTests],
    "damage": [MessageTests, DamagedFileTests],
    "colours": [QuantiserTests],
    "big": [BigFileTests],
    "conventions": [CommandLineTests, WindowsNameTests],
}


def main():
    parser = end_to_end.test_arguments(GROUPS)
    parser.add_argument("--manual", default="")
    parser.add_argument("--sanitized", action="store_true")
    args, _ = parser.parse_known_args()
    return end_to_end.run_group(GROUPS, args, giflib_frames="", manual=args.manual, sanitized=args.sanitized)


if __name__ == "__main__":
    sys.exit(main())
