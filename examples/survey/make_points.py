#!/usr/bin/python3
"""Writes survey_points.txt: the survey points of the example workspace.

Twenty-four survey lines 20 m apart across a valley, a point every 5 m
along each, with receiver noise of a few centimetres, plus scattered spot
heights. Map coordinates (metres) rounded to the millimetre, as survey
files carry them. One point per line: "x y z". Deterministic (fixed seed).
"""
import math
import random

random.seed(2026)
ORIGIN_X, ORIGIN_Y = 431250.0, 4582700.0
ANGLE = math.radians(14.0)
C, S = math.cos(ANGLE), math.sin(ANGLE)


def ground(x, y):
    u, v = (x - ORIGIN_X) / 600.0, (y - ORIGIN_Y) / 480.0
    return (812.0 + 35.0 * (u - 0.45) ** 2 * 4 - 18.0 * math.exp(-((v - 0.5) / 0.18) ** 2)
            + 6.0 * math.sin(7.0 * u + 2.0 * v))


points = set()
for line in range(24):
    for k in range(121):
        along = 5.0 * k + random.gauss(0, 0.03)
        across = 20.0 * line + random.gauss(0, 0.03)
        x = ORIGIN_X + C * along - S * across
        y = ORIGIN_Y + S * along + C * across
        points.add((round(x, 3), round(y, 3)))
for _ in range(400):
    along, across = random.uniform(0, 600), random.uniform(0, 460)
    x = ORIGIN_X + C * along - S * across
    y = ORIGIN_Y + S * along + C * across
    points.add((round(x, 3), round(y, 3)))

with open("survey_points.txt", "w") as out:
    for x, y in sorted(points, key=lambda p: (random.random(), p)):
        out.write("%.3f %.3f %.3f\n" % (x, y, round(ground(x, y), 3)))
