"""imggrayscene from Python: the scene rendered into NumPy arrays with all its truth, and
programs' output scored in-process by the command's own code, with the same figures.

    >>> import imggrayscene
    >>> take = imggrayscene.render(seed=4, frames=(1, 30))
    >>> take.frames.shape, take.labels.dtype
    ((30, 120, 160), dtype('uint8'))
    >>> imggrayscene.score_masks(take.labels, truth=take).pooled["f_measure"]
    1

The arrays hold what the command writes for the same options, value for value: see the
docstrings of Take and Frame, and render's manual page, imggrayscene(1).
"""

from __future__ import annotations

import json
import os
import tempfile
from dataclasses import dataclass
from typing import Any, Dict, Iterator, List, Optional, Sequence, Tuple, Union

import numpy as np

from . import _imggrayscene as _native

__version__: str = _native.__version__

__all__ = [
    "Frame",
    "RequirementNotMet",
    "Score",
    "Take",
    "iterframes",
    "render",
    "score_boxes",
    "score_flow",
    "score_masks",
]

# A motion component above this is unknown, as readers of .flo take it (the files hold 1e10).
UNKNOWN_FLOW = 1e9



class RequirementNotMet(AssertionError):
    """A pooled figure misses a threshold given with require=; the message is the command's."""


# The columns of gt.txt and label_02's lines, each with its type.
_MOT_COLUMNS = (("frame", np.int64), ("id", np.int64), ("left", np.int64), ("top", np.int64),
                ("width", np.int64), ("height", np.int64), ("conf", np.int64),
                ("class", np.int64), ("visibility", np.float64))
_KITTI_COLUMNS = (("frame", np.int64), ("id", np.int64), ("type", str), ("truncated", np.int64),
                  ("occluded", np.int64)) + tuple(
    (name, np.float64) for name in ("alpha", "left", "top", "right", "bottom", "height", "width",
                                    "length", "x", "y", "z", "rotation_y"))


def _columns(text: bytes, columns: Sequence[Tuple[str, Any]],
             separator: Optional[str]) -> Dict[str, np.ndarray]:
    """The lines of a truth file as columns of their types."""
    rows = [line.split(separator) for line in text.decode().splitlines() if line]
    return {name: np.array([row[k] for row in rows], dtype=kind)
            for k, (name, kind) in enumerate(columns)}


def _csv(text: bytes) -> Dict[str, np.ndarray]:
    """ground-truth.csv as columns, under its header's names."""
    lines = text.decode().splitlines()
    names = lines[0].split(",")
    rows = [line.split(",") for line in lines[1:]]
    return {
        name: np.array([row[k] for row in rows], dtype=np.float64 if "center" in name else np.int64)
        for k, name in enumerate(names)
    }


def _native_take(seed: Optional[int], frames: Tuple[int, int], size: Tuple[int, int],
                 conditions: Union[str, Sequence[str]]) -> Any:
    if isinstance(conditions, (list, tuple)):
        conditions = ",".join(conditions)
    first, last = frames
    width, height = size
    return _native.Take(seed, int(first), int(last), int(width), int(height), str(conditions))


@dataclass
class Take:
    """A take and every kind of truth the command writes for it, as arrays.

    frames          uint8 (n, h, w): what the camera delivers (frames/, mot/img1/)
    labels          uint8 (n, h, w): change-detection labels, CDnet's values (masks/):
                    0 static, 50 shadow, 170 unknown, 255 moving
    instances       uint16 (n, h, w): each pixel's object id, 0 none, 65535 unknown
                    (instances/)
    flow            float32 (n - 1, h, w, 2): the motion (dx, dy) from each frame to the next,
                    as flow/NN-MM.flo holds it; above UNKNOWN_FLOW where it is unknown
    flow_backward   float32 (n - 1, h, w, 2): the motion from each frame back to the one before
    occlusion       uint8 (n - 1, h, w): 255 where a point of the frame is hidden in the next
                    (occlusion/NN-MM.png), 0 where seen
    occlusion_backward  the same from each frame to the one before (occlusion/MM-NN.png)
    depth           uint16 (n, h, w) of a seed's street: each pixel's depth as KITTI's depth
                    maps hold it, metres x 256, 0 none (depth/); None for the pass
    background      uint8 (h, w): the plate, the background alone (background.png)
    ground_truth    ground-truth.csv as columns
    mot             mot/gt/gt.txt as columns: frame (from 1), id, left, top, width, height,
                    conf, class, visibility
    kitti           kitti/label_02/0000.txt as columns (frame from 0, id, type, truncated,
                    occluded, alpha, left, top, right, bottom and KITTI's 3D fields)
    scene           scene.json as a dict (a seed's scene; None for the pass)
    """

    first: int
    last: int
    size: Tuple[int, int]
    seed: Optional[int]
    conditions: str
    frames: np.ndarray
    labels: np.ndarray
    instances: np.ndarray
    flow: np.ndarray
    flow_backward: np.ndarray
    occlusion: np.ndarray
    occlusion_backward: np.ndarray
    depth: Optional[np.ndarray]
    background: np.ndarray
    ground_truth: Dict[str, np.ndarray]
    mot: Dict[str, np.ndarray]
    kitti: Dict[str, np.ndarray]
    scene: Optional[Dict[str, Any]]


def render(seed: Optional[int] = None, frames: Tuple[int, int] = (1, 60),
           size: Tuple[int, int] = (160, 120), conditions: Union[str, Sequence[str]] = "",
           threads: Optional[int] = None) -> Take:
    """Renders frames FIRST to LAST with all their truth, as `imggrayscene render` does.

    seed        a seed's scene (1 to 4294967295; frames up to 10000), or None for the pass
                (frames 1 to 60)
    frames      (FIRST, LAST), FIRST < LAST
    size        (W, H): 4:3 from 160 x 120, or 16:9 from 256 x 144 (see --size)
    conditions  "noise,jitter=2", or a list of such names (see --condition)
    threads     threads to render on (default: every core this process may use)

    Raises ValueError with the command's message for options it refuses. The whole take is held
    in memory; iterframes() yields one frame at a time for long takes and large sizes.
    """
    take = _native_take(seed, frames, size, conditions)
    shot = take.shoot(take.first, take.last, False, threads)
    tracks = take.tracks()
    return Take(
        first=take.first, last=take.last, size=(take.width, take.height), seed=seed,
        conditions=take.conditions, frames=shot["frames"], labels=shot["labels"],
        instances=shot["instances"], flow=shot["flow"], flow_backward=shot["flow_backward"],
        occlusion=shot["occlusion"], occlusion_backward=shot["occlusion_backward"],
        depth=shot.get("depth"), background=shot["background"],
        ground_truth=_csv(shot["ground_truth"]),
        mot=_columns(tracks["mot"], _MOT_COLUMNS, ","),
        kitti=_columns(tracks["kitti"], _KITTI_COLUMNS, None),
        scene=json.loads(tracks["scene"]) if tracks["scene"] else None,
    )


@dataclass
class Frame:
    """One frame of a take and its truth (see Take): `flow`, `flow_backward`, `occlusion` and
    `occlusion_backward` are of the pair from the frame before to this one (None for the take's
    first frame): flow the motion from the frame before to this one, flow_backward from this one
    back, occlusion of the frame before's pixels, occlusion_backward of this one's."""

    number: int
    frame: np.ndarray
    labels: np.ndarray
    instances: np.ndarray
    flow: Optional[np.ndarray]
    flow_backward: Optional[np.ndarray]
    occlusion: Optional[np.ndarray]
    occlusion_backward: Optional[np.ndarray]
    depth: Optional[np.ndarray] = None  # of a seed's street


def iterframes(seed: Optional[int] = None, frames: Tuple[int, int] = (1, 60),
           size: Tuple[int, int] = (160, 120), conditions: Union[str, Sequence[str]] = "",
           threads: Optional[int] = None, batch: Optional[int] = None) -> Iterator[Frame]:
    """Yields the frames of a take one at a time, first to last, each with its truth, rendering
    `batch` frames at a time (default: as many as the threads), so that memory stays bounded by
    the picture's size whatever the take's length. The options are render()'s; each frame
    equals render()'s of the same take."""
    take = _native_take(seed, frames, size, conditions)
    step = batch if batch is not None else max(4, threads or os.cpu_count() or 1)
    if step < 1:
        raise ValueError(f"batch takes a number from 1, not {step}")
    for start in range(take.first, take.last + 1, step):
        end = min(take.last, start + step - 1)
        pairbefore = start > take.first
        shot = take.shoot(start, end, pairbefore, threads)
        for k in range(end - start + 1):
            pair = k if pairbefore else k - 1
            paired = pair >= 0
            yield Frame(
                number=start + k, frame=shot["frames"][k], labels=shot["labels"][k],
                instances=shot["instances"][k],
                flow=shot["flow"][pair] if paired else None,
                flow_backward=shot["flow_backward"][pair] if paired else None,
                occlusion=shot["occlusion"][pair] if paired else None,
                occlusion_backward=shot["occlusion_backward"][pair] if paired else None,
                depth=shot["depth"][k] if "depth" in shot else None,
            )


@dataclass
class Score:
    """A scoring as the command prints it with --json: `rows` the row of each frame (pair, or
    object) as columns, `pooled` the pooled row, `options` what was scored against, `classes`
    (score_boxes with classes) each class's rows and pooled row by name, and `warnings` what
    the command says on standard error."""

    rows: Any
    pooled: Dict[str, Any]
    options: Dict[str, Any]
    classes: Optional[Dict[str, Dict[str, Any]]]
    warnings: List[str]


def _table(rows: List[Dict[str, Any]]) -> Any:
    """Rows as a dict of columns, or a pandas DataFrame where pandas is installed."""
    columns: Dict[str, List[Any]] = {}
    for row in rows:
        for name, value in row.items():
            columns.setdefault(name, []).append(value)
    try:
        import pandas  # noqa: PLC0415 (optional)
    except ImportError:
        return columns
    return pandas.DataFrame(columns)


def _truth_arguments(truth: Union[None, Take, str, os.PathLike], folder: str,
                     conditions: Union[str, Sequence[str]], size: Optional[Tuple[int, int]]
                     ) -> List[str]:
    """The arguments that name the truth: a take in memory is recorded in `folder`, where the
    files to score are put; a render's or a dataset's folder is named with --truth."""
    arguments: List[str] = []
    if isinstance(truth, Take):
        if conditions or size is not None:
            raise ValueError("conditions and size are the take's own where the truth is a take")
        _native.recordin(folder, truth.seed, truth.first, truth.last, truth.size[0],
                         truth.size[1], truth.conditions)
        return arguments
    if truth is not None:
        arguments += ["--truth", os.fspath(truth)]
    if isinstance(conditions, (list, tuple)):
        conditions = ",".join(conditions)
    if conditions:
        arguments += ["--condition", conditions]
    if size is not None:
        arguments += ["--size", f"{size[0]}x{size[1]}"]
    return arguments


def _options(require: Union[None, str, Sequence[str]], threads: Optional[int],
             extra: Dict[str, Any]) -> List[str]:
    arguments: List[str] = []
    for name, value in extra.items():
        if value is None or value is False:
            continue
        flag = "--" + name.replace("_", "-")
        if value is True:
            arguments.append(flag)
        elif isinstance(value, tuple):
            arguments += [flag, f"{value[0]}-{value[1]}"]
        elif isinstance(value, (list,)):
            arguments += [flag, ",".join(str(v) for v in value)]
        else:
            arguments += [flag, str(value)]
    for requirement in [require] if isinstance(require, str) else (require or []):
        arguments += ["--require", requirement]
    if threads is not None:
        arguments += ["--threads", str(threads)]
    return arguments


def _run(kind: str, arguments: List[str], files: List[str]) -> Score:
    status, out, err = _native.score([kind, "--json", *arguments, "--", *files])
    warnings = [line[len("imggrayscene: warning: "):] for line in err.splitlines()
                if line.startswith("imggrayscene: warning: ")]
    if status != 0:
        missed = [line[len("imggrayscene: "):] for line in err.splitlines()
                  if not line.startswith("imggrayscene: warning: ")]
        raise RequirementNotMet("; ".join(missed))
    document = json.loads(out)
    if "classes" in document:
        classes = {block["class"]: {"rows": _table(block["rows"]), "pooled": block["pooled"]}
                   for block in document["classes"]}
        first = document["classes"][0]
        return Score(_table(first["rows"]), first["pooled"], document.get("options", {}), classes,
                     warnings)
    return Score(_table(document["rows"]), document["pooled"], document.get("options", {}), None,
                 warnings)


def _numbered(values: Any, first: int) -> List[Tuple[int, Any]]:
    """Arrays of frames (or pairs) with their numbers: a stack numbered from `first`, or a dict
    of number to array."""
    if isinstance(values, dict):
        return sorted((int(number), np.asarray(value)) for number, value in values.items())
    stack = np.asarray(values)
    return [(first + k, stack[k]) for k in range(stack.shape[0])]


def _first_of(truth: Union[None, Take, str, os.PathLike], first: Optional[int]) -> int:
    if first is not None:
        return first
    return truth.first if isinstance(truth, Take) else 1


def score_masks(masks: Any, truth: Union[None, Take, str, os.PathLike] = None, *,
                first: Optional[int] = None, conditions: Union[str, Sequence[str]] = "",
                size: Optional[Tuple[int, int]] = None, frames: Optional[Tuple[int, int]] = None,
                nonzero: bool = False, layout: Optional[str] = None,
                require: Union[None, str, Sequence[str]] = None,
                threads: Optional[int] = None) -> Score:
    """Scores change masks as `imggrayscene score masks` does, with the same figures.

    masks   an array (n, h, w) of masks of frames `first` on (default: the truth's first), a
            dict of frame number to mask, or a list of the paths of files to score
            (anything the command reads), or with a dataset's truth its folder of results;
            255 is change (nonzero=True: any value but 0)
    truth   a Take (from render()), a render's or a dataset's folder, or None: the pass
            under `conditions` at `size`
    frames  (F, L): score those frames alone (--frames)
    require "f_measure>=0.9" or a list of them: RequirementNotMet where one is missed
    """
    return _score_pictures("masks", masks, truth, first, conditions, size, require, threads,
                           {"frames": frames, "nonzero": nonzero, "layout": layout})


def score_flow(flow: Any, truth: Union[None, Take, str, os.PathLike] = None, *,
               first: Optional[int] = None, conditions: Union[str, Sequence[str]] = "",
               size: Optional[Tuple[int, int]] = None, frames: Optional[Tuple[int, int]] = None,
               layout: Optional[str] = None, require: Union[None, str, Sequence[str]] = None,
               threads: Optional[int] = None) -> Score:
    """Scores motion fields as `imggrayscene score flow` does, with the same figures.

    flow    an array (n, h, w, 2) of (dx, dy) from frame `first` + k to the next (default
            `first`: the truth's first), a dict of first frame to field, or a list of paths of
            .flo files (or of KITTI's PNG with layout="kitti"); values above UNKNOWN_FLOW are
            unknown, NaN too
    """
    return _score_pictures("flow", flow, truth, first, conditions, size, require, threads,
                           {"frames": frames, "layout": layout})


def _write_flo(path: str, field: np.ndarray) -> None:
    """A field as Middlebury's .flo: "PIEH", width and height as 32-bit little-endian, then
    (u, v) of each pixel row by row as 32-bit little-endian floats."""
    field = np.asarray(field, dtype="<f4")
    if field.ndim != 3 or field.shape[2] != 2:
        raise ValueError(f"a motion field is an array (h, w, 2), not of shape {field.shape}")
    with open(path, "wb") as out:
        out.write(b"PIEH")
        out.write(np.array([field.shape[1], field.shape[0]], dtype="<i4").tobytes())
        out.write(np.ascontiguousarray(field).tobytes())


def _score_pictures(kind: str, given: Any, truth: Union[None, Take, str, os.PathLike],
                    first: Optional[int], conditions: Union[str, Sequence[str]],
                    size: Optional[Tuple[int, int]], require: Union[None, str, Sequence[str]],
                    threads: Optional[int], extra: Dict[str, Any]) -> Score:
    with tempfile.TemporaryDirectory(prefix="imggrayscene-") as folder:
        arguments = _truth_arguments(truth, folder, conditions, size)
        arguments += _options(require, threads, extra)
        if isinstance(given, (str, os.PathLike)):
            given = [given]  # a file, or a dataset's folder of results
        if isinstance(given, (list, tuple)) and given and isinstance(given[0], (str, os.PathLike)):
            return _run(kind, arguments, [os.fspath(path) for path in given])
        files = []
        for number, picture in _numbered(given, _first_of(truth, first)):
            if kind == "masks":
                if picture.ndim != 2:
                    raise ValueError(f"a mask is an array (h, w), not of shape {picture.shape}")
                path = os.path.join(folder, f"mask{number:06d}.bin")
                with open(path, "wb") as out:
                    out.write(np.ascontiguousarray(picture, dtype=np.uint8).tobytes())
            else:
                path = os.path.join(folder, f"{number:06d}-{number + 1:06d}.flo")
                _write_flo(path, picture)
            files.append(path)
        return _run(kind, arguments, files)


def score_boxes(results: Any, truth: Union[None, Take, str, os.PathLike] = None, *,
                conditions: Union[str, Sequence[str]] = "",
                size: Optional[Tuple[int, int]] = None,
                sequence: Optional[Tuple[int, int]] = None, layout: Optional[str] = None,
                classes: Union[None, str, Sequence[str]] = None,
                require: Union[None, str, Sequence[str]] = None,
                threads: Optional[int] = None) -> Score:
    """Scores tracking results as `imggrayscene score boxes` does (TrackEval's HOTA, CLEAR MOT
    and identity figures), with the same figures.

    results  rows (an array, or a list of sequences) of frame, id, bb_left, bb_top, bb_width,
             bb_height[, conf, class, visibility] as MOT's results files hold them (frames
             from 1), the text of such a file, or the path of a results file (KITTI's with
             layout="kitti"); or, the truth a dataset, its folder of results
    classes  "pedestrian", "car", ..., or a list of them: a block each (Score.classes)
    """
    with tempfile.TemporaryDirectory(prefix="imggrayscene-") as folder:
        arguments = _truth_arguments(truth, folder, conditions, size)
        if isinstance(classes, (list, tuple)):
            classes = ",".join(classes)
        arguments += _options(require, threads,
                              {"sequence": sequence, "layout": layout, "class": classes})
        if isinstance(results, (str, os.PathLike)) and not (
                isinstance(results, str) and "\n" in results):
            return _run("boxes", arguments, [os.fspath(results)])
        if isinstance(results, str):
            text = results
        else:
            lines = []
            for row in results:
                lines.append(",".join(_number_text(value) for value in row))
            text = "\n".join(lines) + ("\n" if lines else "")
        path = os.path.join(folder, "results.txt")
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
        return _run("boxes", arguments, [path])


def _number_text(value: Any) -> str:
    """A number of a results row as a results file writes it: whole numbers without a point."""
    number = float(value)
    return str(int(number)) if number.is_integer() else repr(number)
