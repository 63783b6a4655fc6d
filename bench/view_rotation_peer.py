# FreeCAD's side of the view rotation benchmark (bench/view_rotation_peer.sh): the faces that
# view_rotation_bench wrote as an STL file, shown in the Wireframe style in the main window's 3D
# view, the camera turned 100 times about the vertical by the panel's step (pi / 12) with
# Gui.updateGui() after each; the rate (100 / time) goes to the result file. Given by the script
# in the environment: KV_PEER_STL, KV_PEER_RESULT.
import math
import os
import time

import FreeCAD
import FreeCADGui as Gui
import Mesh
from pivy import coin

stl = os.environ["KV_PEER_STL"]
result = os.environ["KV_PEER_RESULT"]
turns = 100
try:
    window = Gui.getMainWindow()
    window.showMaximized()
    doc = FreeCAD.newDocument("Faces")
    Mesh.insert(stl, doc.Name)
    Gui.updateGui()
    for obj in doc.Objects:
        obj.ViewObject.DisplayMode = "Wireframe"
    view = Gui.ActiveDocument.ActiveView
    view.viewIsometric()
    view.fitAll()
    Gui.updateGui()
    camera = view.getCameraNode()
    turn = coin.SbRotation(coin.SbVec3f(0, 0, 1), math.pi / 12)
    start = time.perf_counter()
    for _ in range(turns):
        camera.orientation.setValue(camera.orientation.getValue() * turn)
        Gui.updateGui()
    seconds = time.perf_counter() - start
    size = view.getSize()
    facets = sum(obj.Mesh.CountFacets for obj in doc.Objects)
    with open(result, "w") as out:
        out.write("%.2f frames/s (%d turns in %.3f s), %d facets, view %d x %d\n" %
                  (turns / seconds, turns, seconds, facets, size[0], size[1]))
except Exception as error:  # the script reads the file: the failure goes there too
    with open(result, "w") as out:
        out.write("failed: %r\n" % (error,))
os._exit(0)
