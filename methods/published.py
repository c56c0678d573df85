#!/usr/bin/python3
"""Ranks the methods of methods/rankings.py on seeds' streets and sets their order beside the
orders published for real footage and for the benchmarks' own sequences:

    /usr/bin/python3 methods/published.py IMGGRAYSCENE [SEEDS] [SIZE] [FRAMES]

The arguments are rankings.py's. Each published order below is a set of pairs (the first of each
pair better than the second), as its source states them; for each, the script prints how many of
its pairs the seeds' order keeps, and Kendall's tau over those pairs (1: every pair kept, -1:
every pair reversed). Where a source gives figures for the methods, add them to PUBLISHED as
pairs of every two of its methods, best first.
"""
import sys

import rankings

# Orders published for these methods: the task, the source, and the pairs it states.
PUBLISHED = [
    ("change",
     "OpenCV's documentation of bgsegm's BackgroundSubtractorGSOC: \"better performance on "
     "CDNET 2014 dataset compared to other algorithms in OpenCV\" "
     "(docs.opencv.org/4.x, class cv::bgsegm::BackgroundSubtractorGSOC)",
     [("GSOC", other) for other in ("MOG2", "KNN", "MOG", "GMG", "CNT", "LSBP")]),
    ("flow",
     "Kroeger et al., Fast Optical Flow using Dense Inverse Search (ECCV 2016), figure 1: on "
     "Sintel, DIS's slower operating points have the smaller endpoint error (OpenCV's presets "
     "ultrafast, fast and medium are its operating points from fastest to slowest)",
     [("DIS medium", "DIS fast"), ("DIS fast", "DIS ultrafast"),
      ("DIS medium", "DIS ultrafast")]),
]


def agreement(order, pairs):
    """How many pairs the order keeps, and Kendall's tau over them."""
    place = {name: k for k, name in enumerate(order)}
    kept = sum(1 for better, worse in pairs if place[better] < place[worse])
    return kept, (2 * kept - len(pairs)) / len(pairs)


def main():
    ranked = rankings.rankedseeds("published.py")
    if ranked is None:
        return 2
    results, label = ranked
    for task, better in (("change", max), ("flow", min)):
        _, means, order = rankings.meanorder(results, task, better)
        print(f"{task}, {label}: " + " > ".join(f"{name} {means[name]:.3f}" for name in order))
        for published, source, pairs in PUBLISHED:
            if published != task:
                continue
            kept, tau = agreement(order, pairs)
            print(f"  against {source}:\n    {kept} of {len(pairs)} pairs kept, tau {tau:+.2f}")
            for worse, better_one in ((w, b) for b, w in pairs
                                      if order.index(b) > order.index(w)):
                print(f"    reversed: {worse} ahead of {better_one}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
