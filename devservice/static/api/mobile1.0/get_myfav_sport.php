{"rule":0,"msg":"","info":[{"id":102,"name":"健步走","met":4.3,"parent":100,"is_leaf":1},{"id":202,"name":"跑步","met":9.8,"parent":200,"is_leaf":1}]}
