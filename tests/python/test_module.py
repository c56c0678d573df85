"""The Python module against the command: every kind of truth equals the files `imggrayscene
render` writes for the same options, the scores equal `imggrayscene score`'s, bad arguments
raise with the command's messages, and a thousand renders do not grow the process."""

import doctest
import json
import os
import subprocess

import numpy as np
import pytest

import imggrayscene
import pngfile

COMMAND = os.environ.get("IMGGRAYSCENE", "imggrayscene")

# Takes of every kind of scene: the pass, a seed's scene under conditions, 16:9, a larger size.
TAKES = {
    "pass": dict(seed=None, frames=(1, 8), size=(160, 120), conditions=""),
    "seed under conditions": dict(seed=4, frames=(95, 101), size=(160, 120),
                                  conditions="noise,jitter=2"),
    "16:9 in weather": dict(seed=5, frames=(30, 34), size=(256, 144), conditions="weather"),
    "pass with traffic at 320x240": dict(seed=None, frames=(20, 22), size=(320, 240),
                                         conditions="traffic,stop"),
}


def command_arguments(options):
    arguments = []
    if options["seed"] is not None:
        arguments += ["--seed", str(options["seed"])]
    if options["conditions"]:
        arguments += ["--condition", options["conditions"]]
    arguments += ["--size", "{}x{}".format(*options["size"])]
    return arguments


def rendered_by_command(options, folder, layouts="kitti"):
    first, last = options["frames"]
    subprocess.run([COMMAND, "render", *command_arguments(options), "--layout", layouts,
                    f"{first}-{last}", str(folder)], check=True)
    return folder


@pytest.fixture(scope="module", params=list(TAKES), ids=list(TAKES))
def take_and_files(request, tmp_path_factory):
    options = TAKES[request.param]
    folder = rendered_by_command(options, tmp_path_factory.mktemp("render") / "out")
    return options, imggrayscene.render(**options), folder


def pairname(a, b):
    """A pair's name in flow/ and occlusion/: each number of at least two digits."""
    return f"{a:02d}-{b:02d}"


def test_pictures_equal_the_files(take_and_files):
    options, take, folder = take_and_files
    first, last = options["frames"]
    assert take.frames.shape == (last - first + 1, options["size"][1], options["size"][0])
    for k, number in enumerate(range(first, last + 1)):
        np.testing.assert_array_equal(take.frames[k], pngfile.read(folder / "mot/img1" / f"{k + 1:06d}.png"))
        np.testing.assert_array_equal(take.labels[k], pngfile.read(folder / "masks" / f"gt{number:06d}.png"))
        np.testing.assert_array_equal(take.instances[k], pngfile.read(folder / "instances" / f"{number:06d}.png"))
        if options["seed"] is not None:
            np.testing.assert_array_equal(take.depth[k], pngfile.read(folder / "depth" / f"{number:06d}.png"))
    np.testing.assert_array_equal(take.background, pngfile.read(folder / "background.png"))
    assert take.instances.dtype == np.uint16
    assert (take.depth is None) == (options["seed"] is None)


def test_motion_and_occlusion_equal_the_files(take_and_files):
    options, take, folder = take_and_files
    first, last = options["frames"]
    assert take.flow.shape[0] == last - first
    for k, number in enumerate(range(first, last)):
        forward, backward = pairname(number, number + 1), pairname(number + 1, number)
        np.testing.assert_array_equal(take.flow[k], pngfile.read_flo(folder / "flow" / f"{forward}.flo"))
        np.testing.assert_array_equal(take.flow_backward[k], pngfile.read_flo(folder / "flow" / f"{backward}.flo"))
        np.testing.assert_array_equal(take.occlusion[k], pngfile.read(folder / "occlusion" / f"{forward}.png"))
        np.testing.assert_array_equal(take.occlusion_backward[k], pngfile.read(folder / "occlusion" / f"{backward}.png"))
    # Some of it moves, and of the pass some of it is unknown (a seed's street knows the motion
    # of every point, the sky's too): the comparison above is of real fields.
    assert (np.abs(take.flow[..., 0]) > 0.1).any()
    if options["seed"] is None:
        assert (take.flow[..., 0] > imggrayscene.UNKNOWN_FLOW).any()


def test_boxes_and_scene_equal_the_files(take_and_files):
    options, take, folder = take_and_files
    gt = np.loadtxt(folder / "mot/gt/gt.txt", delimiter=",", ndmin=2)
    assert len(gt) > 0
    for k, name in enumerate(["frame", "id", "left", "top", "width", "height", "conf", "class", "visibility"]):
        np.testing.assert_array_equal(take.mot[name], gt[:, k], err_msg=name)
    kitti = [line.split() for line in (folder / "kitti/label_02/0000.txt").read_text().splitlines()]
    assert list(take.kitti["type"]) == [row[2] for row in kitti]
    for k, name in [(0, "frame"), (1, "id"), (3, "truncated"), (4, "occluded"), (6, "left"), (9, "bottom")]:
        np.testing.assert_array_equal(take.kitti[name], [float(row[k]) for row in kitti], err_msg=name)
    csv = (folder / "ground-truth.csv").read_text().splitlines()
    header = csv[0].split(",")
    assert list(take.ground_truth) == header
    rows = np.array([[float(v) for v in line.split(",")] for line in csv[1:]])
    for k, name in enumerate(header):
        np.testing.assert_array_equal(take.ground_truth[name], rows[:, k], err_msg=name)
    if options["seed"] is None:
        assert take.scene is None
    else:
        assert take.scene == json.loads((folder / "scene.json").read_text())


def test_frames_one_at_a_time_equal_the_whole_take(take_and_files):
    options, take, _ = take_and_files
    first, _ = options["frames"]
    for batch in (1, 3):
        count = 0
        for frame in imggrayscene.iterframes(**options, batch=batch):
            k = frame.number - first
            np.testing.assert_array_equal(frame.frame, take.frames[k])
            np.testing.assert_array_equal(frame.labels, take.labels[k])
            np.testing.assert_array_equal(frame.instances, take.instances[k])
            if take.depth is None:
                assert frame.depth is None
            else:
                np.testing.assert_array_equal(frame.depth, take.depth[k])
            if k == 0:
                assert frame.flow is None and frame.occlusion is None
            else:
                np.testing.assert_array_equal(frame.flow, take.flow[k - 1])
                np.testing.assert_array_equal(frame.flow_backward, take.flow_backward[k - 1])
                np.testing.assert_array_equal(frame.occlusion, take.occlusion[k - 1])
                np.testing.assert_array_equal(frame.occlusion_backward, take.occlusion_backward[k - 1])
            count += 1
        assert count == len(take.frames)


def scored_by_command(kind, arguments, cwd):
    done = subprocess.run([COMMAND, "score", kind, "--json", *arguments], cwd=cwd,
                          capture_output=True, text=True, check=True)
    return json.loads(done.stdout)


def rows_of(score):
    columns = score.rows if isinstance(score.rows, dict) else score.rows.to_dict("list")
    return [dict(zip(columns, values)) for values in zip(*columns.values())]


def test_scores_equal_the_commands(take_and_files, tmp_path):
    options, take, folder = take_and_files
    first, last = options["frames"]
    # A crude subtractor and a motion field a frame late: figures away from the perfect.
    masks = np.where(np.abs(take.frames.astype(int) - take.background) > 12, 255, 0).astype(np.uint8)
    ours = imggrayscene.score_masks(masks, truth=take)
    for k, number in enumerate(range(first, last + 1)):
        (folder / f"mask{number:06d}.bin").write_bytes(masks[k].tobytes())
    theirs = scored_by_command("masks", [f"mask{n:06d}.bin" for n in range(first, last + 1)], folder)
    assert ours.pooled == theirs["pooled"]
    assert [{**row, "file": None} for row in rows_of(ours)] == [{**row, "file": None} for row in theirs["rows"]]
    assert 0 < ours.pooled["f_measure"] < 1

    late = np.concatenate([take.flow[:1] * 0, take.flow[:-1]])
    ours = imggrayscene.score_flow(late, truth=take)
    files = [str(folder / "flow" / f"{pairname(n, n + 1)}.flo") for n in range(first, last)]
    for k, path in enumerate(files):
        os.replace(path, path + ".kept")
        with open(path, "wb") as out:
            out.write(b"PIEH" + np.array([late.shape[2], late.shape[1]], "<i4").tobytes() + late[k].astype("<f4").tobytes())
    try:
        theirs = scored_by_command("flow", files, folder)
    finally:
        for path in files:
            os.replace(path + ".kept", path)
    assert ours.pooled == theirs["pooled"]

    results = np.stack([take.mot[name] for name in ["frame", "id", "left", "top", "width", "height"]], axis=1)
    results[::3, 2] += results[::3, 4]  # a third of the boxes moved off their objects
    ours = imggrayscene.score_boxes(results, truth=take)
    (tmp_path / "results.txt").write_text("".join(",".join(map(str, row)) + ",1,-1,-1,-1\n" for row in results))
    theirs = scored_by_command("boxes", ["--truth", str(folder), str(tmp_path / "results.txt")], tmp_path)
    assert ours.pooled == theirs["pooled"]
    assert 0 < ours.pooled["mota"] < 1


def test_a_dataset_is_scored_as_the_command_scores_it(tmp_path):
    data = tmp_path / "data"
    subprocess.run([COMMAND, "dataset", "--seeds", "3-4", "--frames", "1-6", str(data)], check=True,
                   stdout=subprocess.DEVNULL)
    results = tmp_path / "results"
    results.mkdir()
    for sequence in sorted((data / "train").iterdir()):
        rows = np.loadtxt(sequence / "gt" / "gt.txt", delimiter=",", ndmin=2)
        rows[::3, 2] += rows[::3, 4]  # a third of the boxes off their objects
        np.savetxt(results / f"{sequence.name}.txt", rows, delimiter=",", fmt="%g")
    ours = imggrayscene.score_boxes(results, truth=data)
    theirs = scored_by_command("boxes", ["--truth", str(data), str(results)], tmp_path)
    assert ours.pooled == theirs["pooled"]
    assert [row["sequence"] for row in rows_of(ours)] == [row["sequence"] for row in theirs["rows"]]
    assert 0 < ours.pooled["mota"] < 1


def test_perfect_output_scores_perfectly():
    take = imggrayscene.render(seed=9, frames=(1, 12))
    assert imggrayscene.score_masks(np.where(take.labels == 255, 255, 0), truth=take).pooled["f_measure"] == 1
    assert imggrayscene.score_flow(take.flow, truth=take).pooled["aee_moving"] == 0
    # Each box with its class, as gt.txt has it: a class's figures see only its own.
    rows = np.stack([take.mot[n] for n in ["frame", "id", "left", "top", "width", "height", "conf", "class"]], axis=1)
    score = imggrayscene.score_boxes(rows, truth=take, classes=["car", "pedestrian"])
    assert set(score.classes) == {"car", "pedestrian"}
    assert score.classes["car"]["pooled"]["mota"] == 1


def test_a_missed_requirement_raises_with_the_commands_message():
    take = imggrayscene.render(frames=(1, 5))
    empty = np.zeros_like(take.labels)
    with pytest.raises(imggrayscene.RequirementNotMet, match=r"f_measure 0 does not meet f_measure>=0.5"):
        imggrayscene.score_masks(empty, truth=take, require="f_measure>=0.5")
    assert imggrayscene.score_masks(empty, truth=take, require="f_measure<=0.5").pooled["f_measure"] == 0


@pytest.mark.parametrize("arguments, message", [
    (dict(size=(100, 100)), "--size takes WxH of 4:3"),
    (dict(frames=(30, 20)), "range"),
    (dict(frames=(1, 61)), "range"),
    (dict(seed=5, frames=(1, 10001)), "range"),
    (dict(conditions="fog"), "unknown condition 'fog'"),
    (dict(conditions="noise=-3"), "noise"),
    (dict(seed=0), "--seed takes a number from 1 to 4294967295"),
    (dict(threads=0), "--threads takes a number from 1 to 256"),
])
def test_bad_arguments_raise_with_the_commands_message(arguments, message):
    with pytest.raises(ValueError, match=message):
        imggrayscene.render(**{"frames": (1, 2), **arguments})


def test_bad_scoring_input_raises():
    take = imggrayscene.render(frames=(1, 3))
    with pytest.raises(ValueError, match="mask"):
        imggrayscene.score_masks(take.labels[:, :10], truth=take)
    with pytest.raises(ValueError, match="not .lorry."):
        imggrayscene.score_boxes([[1, 1, 0, 0, 5, 5]], truth=take, classes="lorry")
    with pytest.raises(ValueError, match="/nonexistent/gt000001.png: No such file or directory"):
        imggrayscene.score_masks(["/nonexistent/gt000001.png"])


def test_the_packages_own_example_runs():
    results = doctest.testmod(imggrayscene)
    assert results.attempted > 0 and results.failed == 0


def resident_kb():
    """The process's resident memory now, in kB."""
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") // 1024


def test_a_thousand_renders_do_not_grow_the_process():
    """A thousand frames rendered and handed over one at a time, and fifty whole takes: what a
    render hands over is freed with its arrays, and nothing else stays behind."""

    def renders(passes, takes):
        for _ in range(passes):
            for frame in imggrayscene.iterframes(frames=(1, 60), batch=1):
                assert frame.frame.shape == (120, 160)
        for _ in range(takes):
            take = imggrayscene.render(frames=(30, 31))
            assert take.flow.shape == (1, 120, 160, 2)

    renders(2, 5)  # the allocator's and the threads' own memory, once
    before = resident_kb()
    renders(17, 50)
    grown = resident_kb() - before
    # A frame and its truth are about 250 kB: a leak of one array of a frame's bytes (19 kB) a
    # render grows the process by 20 MB.
    assert grown < 4_000, f"grew by {grown} kB"
