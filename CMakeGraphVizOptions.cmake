# What `cmake --graphviz` writes (CI's target-cycle check reads the graph):
# the whole graph only, not one file per target, which takes minutes here.
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
