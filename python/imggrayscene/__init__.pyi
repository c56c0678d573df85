# Type hints of the imggrayscene package (see __init__.py for what each does).
import os
from dataclasses import dataclass
from typing import Any, Dict, Iterator, List, Optional, Sequence, Tuple, Union

import numpy as np

__version__: str
UNKNOWN_FLOW: float

Truth = Union[None, "Take", str, os.PathLike[str]]
Conditions = Union[str, Sequence[str]]
Requirements = Union[None, str, Sequence[str]]

class RequirementNotMet(AssertionError): ...

@dataclass
class Take:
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
    background: np.ndarray
    ground_truth: Dict[str, np.ndarray]
    mot: Dict[str, np.ndarray]
    kitti: Dict[str, np.ndarray]
    scene: Optional[Dict[str, Any]]

@dataclass
class Frame:
    number: int
    frame: np.ndarray
    labels: np.ndarray
    instances: np.ndarray
    flow: Optional[np.ndarray]
    flow_backward: Optional[np.ndarray]
    occlusion: Optional[np.ndarray]
    occlusion_backward: Optional[np.ndarray]

@dataclass
class Score:
    rows: Any
    pooled: Dict[str, Any]
    options: Dict[str, Any]
    classes: Optional[Dict[str, Dict[str, Any]]]
    warnings: List[str]

def render(seed: Optional[int] = ..., frames: Tuple[int, int] = ...,
           size: Tuple[int, int] = ..., conditions: Conditions = ...,
           threads: Optional[int] = ...) -> Take: ...
def iterframes(seed: Optional[int] = ..., frames: Tuple[int, int] = ...,
           size: Tuple[int, int] = ..., conditions: Conditions = ...,
           threads: Optional[int] = ..., batch: Optional[int] = ...) -> Iterator[Frame]: ...
def score_masks(masks: Any, truth: Truth = ..., *, first: Optional[int] = ...,
                conditions: Conditions = ..., size: Optional[Tuple[int, int]] = ...,
                frames: Optional[Tuple[int, int]] = ..., nonzero: bool = ...,
                layout: Optional[str] = ..., require: Requirements = ...,
                threads: Optional[int] = ...) -> Score: ...
def score_flow(flow: Any, truth: Truth = ..., *, first: Optional[int] = ...,
               conditions: Conditions = ..., size: Optional[Tuple[int, int]] = ...,
               frames: Optional[Tuple[int, int]] = ..., layout: Optional[str] = ...,
               require: Requirements = ..., threads: Optional[int] = ...) -> Score: ...
def score_boxes(results: Any, truth: Truth = ..., *, conditions: Conditions = ...,
                size: Optional[Tuple[int, int]] = ..., sequence: Optional[Tuple[int, int]] = ...,
                layout: Optional[str] = ..., classes: Union[None, str, Sequence[str]] = ...,
                require: Requirements = ..., threads: Optional[int] = ...) -> Score: ...
