#!/usr/bin/python3
"""End-to-end tests of gifpage: the program run as a user runs it, on GIF files
written by other programs, its results compared pixel for pixel with giflib
(through the giflib_frames oracle, Linux builds only), ImageMagick and Pillow.

Run by CTest, one group of tests per entry point:
  end_to_end.py --gifpage PATH [--runner WINE] [--giflib-frames PATH]
                --corpus DIR --group NAME
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from PIL import Image, ImageSequence

CONVERT = "/usr/bin/convert"  # ImageMagick's own, not a stand-in earlier on the path
GIFSICLE = "/usr/bin/gifsicle"
SETTINGS = {}


def corpus(name):
    """A file of the corpus; a test that needs one is skipped where it is absent."""
    if not SETTINGS.get("corpus"):
        raise unittest.SkipTest("the corpus is absent (%s)" % name)
    return os.path.join(SETTINGS["corpus"], name)


# The corpus files that giflib reads whole, and the ones whose first frame
# covers the logical screen (where ImageMagick's canvas starts as a viewer's).
READABLE = [
    "animated-red-blue.gif", "bricks-dither.gif", "bricks-gray.gif", "harvesters.gif", "hat.gif",
    "hibiscus.regular.gif", "hippopotamus.interlaced.gif", "hippopotamus.regular.gif", "pjw-thumbnail.gif",
    "artificial/background-color.gif", "artificial/frame-out-of-bounds.gif", "artificial/metadata-empty.gif",
    "artificial/metadata-full.gif", "artificial/multiple-graphic-controls.gif",
    "artificial/multiple-loop-counts.gif", "artificial/small-frame-interlaced.gif",
    "artificial/transparent-index.gif", "artificial/pixel-data-too-much-good-lzw.gif",
]
FULL_FIRST_FRAME = [
    "animated-red-blue.gif", "bricks-dither.gif", "hat.gif", "hippopotamus.interlaced.gif", "pjw-thumbnail.gif",
    "artificial/transparent-index.gif", "artificial/multiple-graphic-controls.gif",
]


def run_gifpage(*args, check=None):
    """Runs gifpage; returns (exit status, stdout bytes, stderr text)."""
    command = SETTINGS["runner"] + [SETTINGS["gifpage"]] + [str(a) for a in args]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    stderr = done.stderr.decode("utf-8", "replace")
    if check is not None and done.returncode != check:
        raise AssertionError("gifpage %s exited %d, not %d:\n%s" % (" ".join(map(str, args)), done.returncode,
                                                                     check, stderr))
    return done.returncode, done.stdout, stderr


def gifpage_json_lines(*args):
    _, out, _ = run_gifpage(*args, check=0)
    return [json.loads(line) for line in out.decode().splitlines() if line.strip()]


def giflib_frames(path):
    """giflib's reading of a file: the file line and one line per frame."""
    done = subprocess.run([SETTINGS["giflib_frames"], path], stdout=subprocess.PIPE, check=True, timeout=300)
    lines = [json.loads(line) for line in done.stdout.decode().splitlines()]
    return lines[0], lines[1:]


def needs_giflib(test):
    def run(self):
        if not SETTINGS.get("giflib_frames"):
            self.skipTest("giflib is an oracle of the Linux builds only")
        test(self)
    run.__name__ = test.__name__
    return run


def rgba_of(path):
    with Image.open(path) as image:
        return image.size, image.convert("RGBA").tobytes()


def normalised(rgba):
    """RGBA bytes with every fully transparent pixel made (0, 0, 0, 0): its
    colour is nobody's to agree on."""
    out = bytearray(rgba)
    for i in range(0, len(out), 4):
        if out[i + 3] == 0:
            out[i:i + 4] = b"\0\0\0\0"
    return bytes(out)


def imagemagick_frames(path, coalesce):
    """(width, height, RGBA bytes) of every frame as ImageMagick reads it."""
    folder = tempfile.mkdtemp(prefix="gifpage-im-")
    try:
        args = [CONVERT, path] + (["-coalesce"] if coalesce else [])
        sizes = subprocess.run(args + ["-format", "%w %h\n", "info:"], stdout=subprocess.PIPE, check=True,
                               timeout=300).stdout.decode().split()
        subprocess.run(args + ["-depth", "8", "rgba:" + os.path.join(folder, "frame-%d.raw")], check=True, timeout=300)
        frames = []
        for index in range(len(sizes) // 2):
            with open(os.path.join(folder, "frame-%d.raw" % index), "rb") as raw:
                frames.append((int(sizes[2 * index]), int(sizes[2 * index + 1]), raw.read()))
        return frames
    finally:
        shutil.rmtree(folder)


def read_pgm(path):
    with open(path, "rb") as pgm:
        data = pgm.read()
    parts = data.split(b"\n", 3)
    assert parts[0] == b"P5" and parts[2] == b"255", "not a binary PGM: %r" % parts[:3]
    width, height = map(int, parts[1].split())
    return width, height, parts[3]


class WorkFolder(unittest.TestCase):
    """Each test works in a folder of its own, removed afterwards."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="gifpage-test-")

    def tearDown(self):
        shutil.rmtree(self.folder)

    def path(self, name):
        return os.path.join(self.folder, name)

    def copy_of(self, name):
        target = self.path(os.path.basename(name))
        shutil.copyfile(corpus(name), target)
        os.chmod(target, 0o644)
        return target

    def assertFailsWith(self, status, result_name, *args):
        code, _, stderr = run_gifpage(*args)
        self.assertEqual(code, status, stderr)
        self.assertIn(result_name, stderr)
        return stderr

    def assertOnlyFiles(self, names):
        self.assertEqual(sorted(os.listdir(self.folder)), sorted(names))


class InfoTests(WorkFolder):
    @needs_giflib
    def test_describes_every_page_as_giflib_reads_it(self):
        for name in READABLE:
            with self.subTest(file=name):
                head, frames = giflib_frames(corpus(name))
                first = gifpage_json_lines("info", corpus(name), "--json")[0]
                self.assertEqual(first["pageCount"], head["frames"])
                self.assertEqual((first["screenWidth"], first["screenHeight"]),
                                 (head["screenWidth"], head["screenHeight"]))
                self.assertEqual(first["globalPalette"], head["globalColorMap"] is not None)
                if head["globalColorMap"] is not None:
                    self.assertEqual(first["backgroundIndex"], head["background"])
                # Several looping extensions: each page sees those before it.
                if name != "artificial/multiple-loop-counts.gif":
                    self.assertEqual(first["loopCount"], None if head["loopCount"] < 0 else head["loopCount"])
                for frame in frames:
                    page = gifpage_json_lines("info", corpus(name), "--page", frame["frame"], "--json")[0]["page"]
                    self.assertEqual((page["number"], page["kind"], page["width"], page["height"],
                                      page["interlaced"]),
                                     (frame["frame"], "image", frame["width"], frame["height"],
                                      frame["interlaced"]))

    def test_page_count_and_loop_agree_with_pillow(self):
        for name in ["animated-red-blue.gif", "artificial/metadata-full.gif", "hat.gif"]:
            with self.subTest(file=name), Image.open(corpus(name)) as image:
                info = gifpage_json_lines("info", corpus(name), "--json")[0]
                self.assertEqual(info["pageCount"], image.n_frames)
                self.assertEqual((info["screenWidth"], info["screenHeight"]), image.size)
                self.assertEqual(info["loopCount"], image.info.get("loop"))

    def test_text_output_names_the_description(self):
        _, out, _ = run_gifpage("info", corpus("animated-red-blue.gif"), "--page", "3", check=0)
        text = out.decode()
        for line in ["pages:           4", "logical screen:  64 x 48", "looping:         loop count 2",
                     "page:            3 (image)", "size:            49 x 40", "compression:     LZW"]:
            self.assertIn(line, text)

    def test_failures_name_the_result_and_the_status(self):
        not_gif = self.path("notes.gif")
        with open(not_gif, "wb") as out:
            out.write(b"PNG is not GIF\n")
        cases = [
            (1, "notes.gif is not a GIF file (it is text) (fltInfo: FLT_ERR_", ["info", not_gif]),
            (1, "no-frames.gif has no pages (fltInfo: FLT_ERR_FORMAT (-9))",
             ["info", corpus("artificial/no-frames.gif")]),
            (1, "missing.gif: no such file", ["info", self.path("missing.gif")]),
            (1, "there is no page 9 in %s, which has 1 page" % corpus("hat.gif"),
             ["info", corpus("hat.gif"), "--page", "9"]),
            (2, "--page must be a number", ["info", corpus("hat.gif"), "--page", "0"]),
            (2, "--page must be a number", ["info", corpus("hat.gif"), "--page", "010x"]),
            (2, "unknown option --colour", ["info", corpus("hat.gif"), "--colour"]),
            (2, "FILE is required", ["info"]),
            (2, "unknown command describe", ["describe", corpus("hat.gif")]),
        ]
        for status, message, args in cases:
            with self.subTest(args=args):
                self.assertFailsWith(status, message, *args)

    def test_help_names_both_page_numberings(self):
        _, out, _ = run_gifpage("--help", check=0)
        self.assertIn("count every page", out.decode())
        self.assertIn("count image pages", out.decode())
        self.assertIn("JSON Lines", out.decode())


def plain_text_then_image():
    """A GIF89a of a plain-text page and then a 2 x 1 image page, each with a
    graphic control extension."""
    head = b"GIF89a" + bytes([8, 0, 16, 0, 0x80, 0, 0]) + bytes([0, 0, 0, 255, 255, 255])
    text = (b"\x21\xf9\x04\x04\x05\x00\x00\x00" + b"\x21\x01\x0c" +
            bytes([0, 0, 0, 0, 8, 0, 16, 0, 8, 16, 1, 0]) + b"\x01A\x00")
    image = (b"\x21\xf9\x04\x09\x0a\x00\x01\x00" + b"\x2c" + bytes([1, 0, 2, 0, 2, 0, 1, 0, 0]) +
             b"\x02\x02\x0c\x0a\x00")
    return head + text + image + b"\x3b"


class InfoTextPageTests(WorkFolder):
    def test_plain_text_pages_count_as_pages(self):
        name = self.path("text.gif")
        with open(name, "wb") as out:
            out.write(plain_text_then_image())
        first = gifpage_json_lines("info", name, "--json")[0]
        self.assertEqual(first["pageCount"], 2)
        self.assertEqual((first["page"]["kind"], first["page"]["compression"], first["page"]["width"]),
                         ("text", "None", 8))
        second = gifpage_json_lines("info", name, "--page", "2", "--json")[0]["page"]
        self.assertEqual((second["kind"], second["compression"], second["width"], second["height"]),
                         ("image", "LZW", 2, 1))


class LoadTests(WorkFolder):
    @needs_giflib
    def test_every_page_equals_giflibs_raw_frame(self):
        for name in READABLE:
            with self.subTest(file=name):
                head, frames = giflib_frames(corpus(name))
                pattern = self.path(os.path.basename(name) + "-%d.pgm")
                run_gifpage("extract", corpus(name), "-o", pattern, "--all", check=0)
                run_gifpage("extract", corpus(name), "-o", pattern.replace(".pgm", ".png"), "--all", check=0)
                for frame in frames:
                    width, height, indices = read_pgm(pattern % frame["frame"])
                    self.assertEqual((width, height), (frame["width"], frame["height"]))
                    self.assertEqual(indices, bytes.fromhex(frame["raster"]), "page %d" % frame["frame"])
                    colors = frame["colorMap"] or head["globalColorMap"]
                    expected = b"".join(b"\0\0\0\0" if i == frame["transparent"] else bytes(colors[i]) + b"\xff"
                                        for i in indices)
                    size, pixels = rgba_of(pattern.replace(".pgm", ".png") % frame["frame"])
                    self.assertEqual(normalised(pixels), expected, "page %d" % frame["frame"])

    def test_png_pages_equal_imagemagicks_frames(self):
        # ImageMagick takes the grey palette of bricks-gray.gif for linear
        # grey and turns it to sRGB; giflib's colour map is the oracle there.
        for name in [n for n in READABLE if n != "bricks-gray.gif"]:
            with self.subTest(file=name):
                pattern = self.path(os.path.basename(name) + "-%d.png")
                run_gifpage("extract", corpus(name), "-o", pattern, "--all", check=0)
                for number, (width, height, rgba) in enumerate(imagemagick_frames(corpus(name), False), 1):
                    size, pixels = rgba_of(pattern % number)
                    self.assertEqual(size, (width, height), "page %d" % number)
                    self.assertEqual(normalised(pixels), normalised(rgba), "page %d" % number)

    def test_coalesced_pages_equal_imagemagicks(self):
        for name in FULL_FIRST_FRAME:
            with self.subTest(file=name):
                pattern = self.path(os.path.basename(name) + "-screen-%02d.png")
                run_gifpage("extract", corpus(name), "-o", pattern, "--all", "--coalesce", check=0)
                for number, (width, height, rgba) in enumerate(imagemagick_frames(corpus(name), True), 1):
                    size, pixels = rgba_of(pattern % number)
                    self.assertEqual(size, (width, height))
                    self.assertEqual(normalised(pixels), normalised(rgba), "page %d" % number)
        # One page alone is drawn over the pages before it.
        run_gifpage("extract", corpus("animated-red-blue.gif"), "-o", self.path("third.png"), "--page", "3",
                    "--coalesce", check=0)
        self.assertEqual(rgba_of(self.path("third.png"))[1],
                         rgba_of(self.path("animated-red-blue.gif-screen-03.png"))[1])

    @needs_giflib
    def test_pages_list_the_control_data_that_giflib_reads(self):
        # That file's second graphic control extension is the one in force;
        # giflib reports its first, so Pillow is its oracle below.
        for name in [n for n in READABLE if n != "artificial/multiple-graphic-controls.gif"]:
            with self.subTest(file=name):
                _, frames = giflib_frames(corpus(name))
                pages = gifpage_json_lines("pages", corpus(name), "--json")
                self.assertEqual(len(pages), len(frames))
                for page, frame in zip(pages, frames):
                    transparent = None if frame["transparent"] < 0 else frame["transparent"]
                    self.assertEqual(
                        (page["page"], page["imagePage"], page["kind"], page["left"], page["top"], page["width"],
                         page["height"], page["interlaced"], page["delay"], page["disposal"],
                         page["transparent"], page["userInput"]),
                        (frame["frame"], frame["frame"], "image", frame["left"], frame["top"], frame["width"],
                         frame["height"], frame["interlaced"], frame["delay"] * 10, frame["disposal"],
                         transparent, frame["userInput"]))

    def test_delays_agree_with_pillow(self):
        for name in ["animated-red-blue.gif", "artificial/multiple-graphic-controls.gif"]:
            with self.subTest(file=name), Image.open(corpus(name)) as image:
                durations = [frame.info.get("duration", 0) for frame in ImageSequence.Iterator(image)]
                self.assertEqual([p["delay"] for p in gifpage_json_lines("pages", corpus(name), "--json")],
                                 durations)

    def test_text_and_table_output(self):
        _, out, _ = run_gifpage("pages", corpus("animated-red-blue.gif"), check=0)
        lines = out.decode().splitlines()
        self.assertEqual(len(lines), 5)
        self.assertEqual(lines[2].split(), ["2", "2", "image", "15", "31", "37", "9", "no", "200", "1", "2", "no"])

    def test_failures_leave_no_partial_file(self):
        # A page whose data ends early is written with the rows that came
        # (test_damaged_files); a file with no page to write leaves nothing.
        cases = [
            ("no-frames.gif has no pages (fltInfo: FLT_ERR_FORMAT (-9))", corpus("artificial/no-frames.gif"),
             ["-o", "page.png"]),
            ("there is no page 5", corpus("animated-red-blue.gif"), ["-o", "page.png", "--page", "5"]),
        ]
        for message, name, args in cases:
            with self.subTest(file=name):
                args = [self.path(a) if a.startswith("page.") else a for a in args]
                self.assertFailsWith(1, message, "extract", name, *args)
                self.assertOnlyFiles([])
        for name, output in [("artificial/pixel-data-none.gif", "page.png"),
                             ("artificial/pixel-data-not-enough.gif", "page.pgm")]:
            with self.subTest(file=name):
                self.assertFailsWith(1, "in its first page (fltLoad: FLT_ERR_READ (-7))", "extract", corpus(name),
                                     "-o", self.path(output))
                self.assertOnlyFiles([output])
                os.remove(self.path(output))
        usage = [
            ["-o", self.path("page.jpg")],
            ["-o", self.path("page.png"), "--all"],
            ["-o", self.path("page-%s.png"), "--all"],
            ["-o", self.path("page-%d.pgm"), "--all", "--coalesce"],
            ["-o", self.path("page.png"), "--all", "--page", "2"],
            [],
        ]
        for args in usage:
            with self.subTest(args=args):
                self.assertFailsWith(2, "", "extract", corpus("animated-red-blue.gif"), *args)
                self.assertOnlyFiles([])

    def test_an_existing_output_is_replaced_whole(self):
        target = self.path("page.png")
        with open(target, "wb") as out:
            out.write(b"x" * 100000)
        run_gifpage("extract", corpus("hat.gif"), "-o", target, check=0)
        self.assertEqual(rgba_of(target)[0], (90, 112))
        self.assertOnlyFiles(["page.png"])


class TextPageTests(WorkFolder):
    def test_plain_text_pages_are_listed_and_drawn(self):
        name = self.path("text.gif")
        with open(name, "wb") as out:
            out.write(plain_text_then_image())
        pages = gifpage_json_lines("pages", name, "--json")
        self.assertEqual([(p["page"], p["imagePage"], p["kind"], p["width"], p["height"], p["delay"])
                          for p in pages], [(1, None, "text", 8, 16, 50), (2, 1, "image", 2, 1, 100)])
        self.assertEqual(pages[1]["transparent"], 1)
        run_gifpage("extract", name, "-o", self.path("text-%d.pgm"), "--all", check=0)
        width, height, indices = read_pgm(self.path("text-1.pgm"))
        # The letter A in the foreground index 1 on the background index 0.
        self.assertEqual((width, height), (8, 16))
        self.assertEqual(set(indices), {0, 1})
        self.assertGreater(indices.count(1), 8)
        self.assertEqual(read_pgm(self.path("text-2.pgm"))[2], bytes([1, 0]))


class DeleteTests(WorkFolder):
    @needs_giflib
    def test_the_other_pages_stay_as_giflib_read_them(self):
        original = giflib_frames(corpus("animated-red-blue.gif"))[1]
        for page, kept in [("2", [0, 2, 3]), ("1", [1, 2, 3]), ("last", [0, 1, 2]), ("4", [0, 1, 2])]:
            with self.subTest(page=page):
                name = self.copy_of("animated-red-blue.gif")
                _, out, _ = run_gifpage("delete", name, page, check=0)
                self.assertIn("now 3 pages", out.decode())
                head, frames = giflib_frames(name)
                self.assertEqual(head["loopCount"], 2)
                self.assertEqual([(f["raster"], f["delay"], f["transparent"], f["left"]) for f in frames],
                                 [(original[k]["raster"], original[k]["delay"], original[k]["transparent"],
                                   original[k]["left"]) for k in kept])

    def test_pillow_reads_the_shorter_file_and_it_ends_at_its_trailer(self):
        name = self.copy_of("animated-red-blue.gif")
        size = os.path.getsize(name)
        run_gifpage("delete", name, "3", check=0)
        with open(name, "rb") as data:
            shortened = data.read()
        self.assertLess(len(shortened), size)
        self.assertEqual(shortened[-2:], b"\x00\x3b")
        with Image.open(name) as image:
            self.assertEqual([f.info["duration"] for f in ImageSequence.Iterator(image)], [100, 200, 400])

    def test_a_deletion_is_reported_done_when_the_rest_cannot_be_walked(self):
        # The only page of a file, and the page of a file cut before its
        # trailer: the plug-in deletes them, and no page is left to describe.
        only = self.copy_of("hat.gif")
        cut = self.copy_of("pjw-thumbnail.gif")
        with open(cut, "r+b") as data:
            data.truncate(os.path.getsize(cut) - 1)
        with open(only, "rb") as data:
            only_left = data.read(13 + 3 * 256) + b"\x3b"  # the file head and the trailer
        with open(cut, "rb") as data:
            cut_left = data.read(13 + 3 * 2)  # the file head
        for name, left in [(only, only_left), (cut, cut_left)]:
            with self.subTest(name=os.path.basename(name)):
                code, out, stderr = run_gifpage("delete", name, "1")
                self.assertEqual(code, 0, stderr)
                self.assertIn("deleted image page 1; the pages left cannot be counted (fltInfo: FLT_ERR_",
                              out.decode())
                with open(name, "rb") as data:
                    self.assertEqual(data.read(), left)
        self.assertOnlyFiles(["hat.gif", "pjw-thumbnail.gif"])

    def test_failures_keep_the_file(self):
        name = self.copy_of("animated-red-blue.gif")
        with open(name, "rb") as data:
            before = data.read()
        self.assertFailsWith(1, "there is no image page 5 in %s, which has 4 image pages "
                             "(fltDeletePage: FLT_ERR_PAGE (-310))" % name, "delete", name, "5")
        self.assertFailsWith(2, "the page must be a number", "delete", name, "0")
        self.assertFailsWith(2, "PAGE is required", "delete", name)
        self.assertFailsWith(1, "missing.gif: no such file", "delete", self.path("missing.gif"), "1")
        with open(name, "rb") as data:
            self.assertEqual(data.read(), before)
        self.assertOnlyFiles(["animated-red-blue.gif"])


def sub_blocks(data):
    out = b""
    for start in range(0, len(data), 255):
        piece = data[start:start + 255]
        out += bytes([len(piece)]) + piece
    return out + b"\x00"


def commented_pages(comments):
    """A GIF89a of one 1 x 1 image page per entry of comments: the comment
    (bytes, or None) that stands in front of that page; a last entry beyond
    the pages stands after the last page."""
    out = b"GIF89a" + bytes([1, 0, 1, 0, 0x80, 0, 0]) + bytes([0, 0, 0, 255, 255, 255])
    for index, comment in enumerate(comments):
        if comment is not None:
            out += b"\x21\xfe" + sub_blocks(comment)
        if index < len(comments) - 1:
            out += b"\x2c" + bytes([0, 0, 0, 0, 1, 0, 1, 0, 0]) + b"\x02\x02\x44\x01\x00"
    return out + b"\x3b"


class CommentTests(WorkFolder):
    LONG = bytes(range(256)) + b"\r\n\x00\x1a" * 11  # 300 bytes, every byte value, over two sub-blocks

    def fixture(self):
        name = self.path("comments.gif")
        with open(name, "wb") as out:
            out.write(commented_pages([b"first page", self.LONG, None, b"after the last page"]))
        return name

    def test_the_comment_in_force_for_each_page_byte_for_byte(self):
        name = self.fixture()
        for page, expected in [("1", b"first page"), ("2", self.LONG), ("3", self.LONG)]:
            with self.subTest(page=page):
                _, out, _ = run_gifpage("comment", name, "--page", page, check=0)
                self.assertEqual(out, expected)
        _, out, _ = run_gifpage("comment", name, check=0)
        self.assertEqual(out, b"first page")

    @needs_giflib
    def test_giflib_reads_the_same_comments(self):
        head, frames = giflib_frames(self.fixture())
        self.assertEqual([f["comments"] for f in frames], [[b"first page".hex()], [self.LONG.hex()], []])
        self.assertEqual(head["trailingComments"], [b"after the last page".hex()])

    def test_pillow_reads_the_first_comment(self):
        with Image.open(self.fixture()) as image:
            self.assertEqual(image.info.get("comment"), b"first page")

    def test_a_page_without_any_comment_prints_nothing(self):
        name = self.path("plain.gif")
        with open(name, "wb") as out:
            out.write(commented_pages([None, None]))
        code, out, _ = run_gifpage("comment", name)
        self.assertEqual((code, out), (0, b""))
        code, out, _ = run_gifpage("comment", corpus("hat.gif"))
        self.assertEqual((code, out), (0, b""))

    def test_failures(self):
        name = self.fixture()
        with open(name, "rb") as data:
            whole = data.read()
        cut = self.path("cut.gif")
        with open(cut, "wb") as out:
            out.write(whole[:len(whole) - 40])  # ends inside the comment after the last page
        self.assertFailsWith(1, "FLT_ERR_READ (-7)", "comment", cut)
        self.assertFailsWith(1, "there is no page 4", "comment", name, "--page", "4")
        self.assertFailsWith(1, "missing.gif: no such file", "comment", self.path("missing.gif"))
        self.assertFailsWith(2, "unknown option --all", "comment", name, "--all")


def write_frame(path, size, background, box=None, transparent_box=None):
    """A PNG of a flat background with a box of another colour, and
    optionally a fully transparent box."""
    image = Image.new("RGBA", size, background + (255,))
    if box:
        image.paste(box[1] + (255,), box[0])
    if transparent_box:
        image.paste((0, 0, 0, 0), transparent_box)
    image.save(path)
    return path


def rgba_of_giflib_frame(head, frame):
    colors = frame["colorMap"] or head["globalColorMap"]
    return b"".join(b"\0\0\0\0" if i == frame["transparent"] else bytes(colors[i]) + b"\xff"
                    for i in bytes.fromhex(frame["raster"]))


class SaveTests(WorkFolder):
    RED, GREEN, BLUE, WHITE = (220, 30, 30), (30, 200, 60), (40, 60, 220), (255, 255, 255)

    def frames(self, count=3):
        colors = [self.RED, self.GREEN, self.BLUE, self.WHITE]
        return [write_frame(self.path("frame-%d.png" % i), (40, 30), colors[i], ((5 + 5 * i, 5, 15 + 5 * i, 20),
                                                                                 colors[(i + 1) % 4]))
                for i in range(count)]

    def assertFramesAre(self, name, pictures):
        """Pillow, and giflib on Linux, read the file's frames as the pictures,
        in order."""
        expected = [rgba_of(p)[1] for p in pictures]
        with Image.open(name) as image:
            self.assertEqual(image.n_frames, len(pictures))
            got = [frame.convert("RGBA").tobytes() for frame in ImageSequence.Iterator(image)]
        self.assertEqual(got, expected)
        if SETTINGS.get("giflib_frames"):
            head, frames = giflib_frames(name)
            self.assertEqual([rgba_of_giflib_frame(head, f) for f in frames], expected)

    def test_make_an_animation(self):
        frames = self.frames()
        out = self.path("anim.gif")
        _, text, _ = run_gifpage("make", out, *frames, "--delay", "70", "--loop", "3", check=0)
        self.assertIn("3 frames at bit depth 1 (2 colours a frame at most), screen 40 x 30", text.decode())
        self.assertFramesAre(out, frames)
        with Image.open(out) as image:
            self.assertEqual(image.info["loop"], 3)
            self.assertEqual([f.info["duration"] for f in ImageSequence.Iterator(image)], [70, 70, 70])
        if SETTINGS.get("giflib_frames"):
            head, frames_read = giflib_frames(out)
            self.assertEqual(head["loopCount"], 3)
            self.assertIsNone(head["globalColorMap"])
            self.assertEqual([(f["delay"], f["disposal"], f["transparent"]) for f in frames_read],
                             [(7, 1, -1)] * 3)
        self.assertOnlyFiles(["anim.gif"] + [os.path.basename(f) for f in frames])

    @needs_giflib
    def test_make_with_one_global_palette(self):
        frames = self.frames(4)
        out = self.path("anim.gif")
        run_gifpage("make", out, *frames, "--global-palette", check=0)
        head, frames_read = giflib_frames(out)
        self.assertEqual(len(head["globalColorMap"]), 4)
        self.assertEqual([f["colorMap"] for f in frames_read], [None] * 4)
        self.assertFramesAre(out, frames)

    def test_many_colours_are_reduced_closely(self):
        picture = Image.new("RGB", (64, 64))
        picture.putdata([(x * 4, y * 4, (x + y) * 2) for y in range(64) for x in range(64)])
        source = self.path("gradient.png")
        picture.save(source)
        out = self.path("gradient.gif")
        _, text, _ = run_gifpage("make", out, source, check=0)
        self.assertIn("reduced by ", text.decode())
        with Image.open(out) as image:
            got = image.convert("RGB").tobytes()
        wanted = picture.tobytes()
        error = sum(abs(a - b) for a, b in zip(got, wanted)) / len(wanted)
        self.assertLess(error, 4.0)

    def test_a_new_page_with_every_attribute(self):
        source = write_frame(self.path("page.png"), (20, 10), self.RED, ((2, 2, 6, 6), self.BLUE), (10, 0, 20, 10))
        out = self.path("page.gif")
        # The file head is make's; the page's attributes are add's. The page
        # made first is deleted again.
        run_gifpage("make", out, source, "--loop", "0", "--screen", "64x48", "--background", "1", check=0)
        run_gifpage("add", out, source, "--delay", "120", "--disposal", "background", "--user-input", "--left",
                    "3", "--top=4", "--interlace", "--comment", "hello, page", check=0)
        run_gifpage("delete", out, "1", check=0)
        with Image.open(out) as image:
            self.assertEqual(image.size, (64, 48))
            self.assertEqual((image.info["loop"], image.info["duration"], image.info["comment"]),
                             (0, 120, b"hello, page"))
        pages = gifpage_json_lines("pages", out, "--json")
        self.assertEqual([(p["left"], p["top"], p["width"], p["height"], p["interlaced"], p["delay"],
                           p["disposal"], p["transparent"], p["userInput"]) for p in pages],
                         [(3, 4, 20, 10, True, 120, 2, 0, True)])
        run_gifpage("extract", out, "-o", self.path("back.png"), check=0)
        self.assertEqual(normalised(rgba_of(self.path("back.png"))[1]), normalised(rgba_of(source)[1]))
        if SETTINGS.get("giflib_frames"):
            head, frames = giflib_frames(out)
            self.assertEqual((head["screenWidth"], head["screenHeight"], head["background"], head["loopCount"]),
                             (64, 48, 1, 0))
            frame = frames[0]
            self.assertEqual((frame["left"], frame["top"], frame["interlaced"], frame["delay"], frame["disposal"],
                              frame["transparent"], frame["userInput"], frame["comments"]),
                             (3, 4, True, 12, 2, 0, True, [b"hello, page".hex()]))
            self.assertEqual(rgba_of_giflib_frame(head, frame), normalised(rgba_of(source)[1]))

    def test_append_insert_and_replace_in_place(self):
        first, second, third, fourth = self.frames(4)
        out = self.path("anim.gif")
        run_gifpage("make", out, first, second, check=0)
        run_gifpage("add", out, third, check=0)  # an existing file: at the end
        self.assertFramesAre(out, [first, second, third])
        run_gifpage("add", out, fourth, "--insert", "1", "--delay", "30", check=0)
        self.assertFramesAre(out, [fourth, first, second, third])
        run_gifpage("add", out, third, "--replace", "2", check=0)
        self.assertFramesAre(out, [fourth, third, second, third])
        run_gifpage("add", out, first, "--append", check=0)
        self.assertFramesAre(out, [fourth, third, second, third, first])
        self.assertEqual([p["delay"] for p in gifpage_json_lines("pages", out, "--json")], [30, 0, 0, 0, 0])
        self.assertOnlyFiles(["anim.gif"] + [os.path.basename(f) for f in (first, second, third, fourth)])

    @needs_giflib
    def test_a_page_added_to_a_file_from_elsewhere(self):
        name = self.copy_of("animated-red-blue.gif")
        original = giflib_frames(name)[1]
        source = write_frame(self.path("page.png"), (64, 48), self.BLUE)
        _, text, _ = run_gifpage("add", name, source, "--delay", "500", check=0)
        self.assertIn("bit depth 8", text.decode())
        head, frames = giflib_frames(name)
        self.assertEqual(head["loopCount"], 2)
        self.assertEqual([f["raster"] for f in frames[:4]], [f["raster"] for f in original])
        self.assertEqual(frames[4]["delay"], 50)
        self.assertEqual(set(rgba_of_giflib_frame(head, frames[4])[i:i + 4] for i in range(0, 64 * 48 * 4, 4)),
                         {bytes(self.BLUE) + b"\xff"})

    def test_usage_errors_and_failures_change_nothing(self):
        first, second = self.frames(2)
        out = self.path("anim.gif")
        run_gifpage("make", out, first, second, check=0)
        with open(out, "rb") as data:
            before = data.read()
        not_gif = self.path("notes.gif")
        with open(not_gif, "wb") as data:
            data.write(b"not a GIF at all")
        cases = [
            (2, "unknown option --loop", ["add", out, first, "--loop", "2"]),
            (2, "unknown option --bits", ["add", out, first, "--bits", "4"]),
            (2, "unknown option --page", ["add", out, first, "--page", "1"]),
            (2, "--insert excludes --append", ["add", out, first, "--insert", "1", "--append"]),
            (2, "--transparent must be below 2", ["add", out, first, "--transparent", "7"]),
            (1, "there is no image page 3 in %s, which has 2 image pages" % out, ["add", out, first, "--insert", "3"]),
            (1, "missing.png: no such file", ["add", out, self.path("missing.png")]),
            (1, "notes.gif is not a GIF file (it is text)", ["add", not_gif, first]),
            (1, "new.gif: no such file; gifpage make writes a new file",
             ["add", self.path("new.gif"), first, "--replace", "1"]),
            (1, "missing.png: no such file", ["make", self.path("new.gif"), first, self.path("missing.png")]),
            (1, "notes.gif is not a PNG picture", ["make", self.path("new.gif"), not_gif]),
            (2, "is also one of the frames", ["make", first, second, first]),
            (2, "is also one of the frames", ["make", os.path.join(self.folder, ".", "frame-1.png"), second]),
        ]
        pictures = {}
        for picture in (first, second):
            with open(picture, "rb") as data:
                pictures[picture] = data.read()
        for status, message, args in cases:
            with self.subTest(args=args):
                self.assertFailsWith(status, message, *args)
                with open(out, "rb") as data:
                    self.assertEqual(data.read(), before)
                with open(not_gif, "rb") as data:
                    self.assertEqual(data.read(), b"not a GIF at all")
                for picture, picture_bytes in pictures.items():
                    with open(picture, "rb") as data:
                        self.assertEqual(data.read(), picture_bytes)
                self.assertOnlyFiles(["anim.gif", "notes.gif", "frame-0.png", "frame-1.png"])


# The exit status CTest reports as a skip (SKIP_RETURN_CODE).
SKIPPED = 77

GROUPS = {
    "info": [InfoTests, InfoTextPageTests],
    "load": [LoadTests],
    "delete": [DeleteTests],
    "comment": [CommentTests],
    "save": [SaveTests],
    "text": [TextPageTests],
}


def test_arguments(groups):
    """The arguments every end-to-end script takes; a script adds its own."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--gifpage", required=True)
    parser.add_argument("--runner", default="")
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--group", required=True, choices=sorted(groups))
    return parser


def run_group(groups, args, **settings):
    """Runs one group of test cases; returns the exit status. Without the
    corpus the tests that need it are skipped and the others run; a group
    left with nothing to run reports itself skipped."""
    present = os.path.isdir(args.corpus)
    if not present:
        print("corpus %s is absent: the tests that need it are skipped" % args.corpus)
    SETTINGS.update(gifpage=args.gifpage, runner=[args.runner] if args.runner else [],
                    corpus=args.corpus if present else None, **settings)
    suite = unittest.TestSuite()
    for case in groups[args.group]:
        suite.addTests(unittest.defaultTestLoader.loadTestsFromTestCase(case))
    result = unittest.TextTestRunner(verbosity=1).run(suite)
    if not result.wasSuccessful():
        return 1
    return SKIPPED if len(result.skipped) == result.testsRun else 0


def main():
    parser = test_arguments(GROUPS)
    parser.add_argument("--giflib-frames", default="")
    args, _ = parser.parse_known_args()
    return run_group(GROUPS, args, giflib_frames=args.giflib_frames)


if __name__ == "__main__":
    sys.exit(main())
