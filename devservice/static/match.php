<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>竞赛地图</title>
<style>
body { margin: 0; font-family: sans-serif; background: #eef6f7; color: #333; }
h1 { font-size: 18px; margin: 16px; }
.map { margin: 0 16px; height: 320px; border-radius: 6px; background: #cfe9ec; position: relative; overflow: hidden; }
.road { position: absolute; left: 10%; top: 70%; width: 80%; height: 6px; background: #20c1d7; transform: rotate(-20deg); }
.mark { position: absolute; width: 14px; height: 14px; border-radius: 7px; background: #f5a623; border: 2px solid #fff; }
p { margin: 16px; font-size: 14px; }
</style>
</head>
<body>
<h1>竞赛地图</h1>
<div class="map">
  <div class="road"></div>
  <div class="mark" style="left:12%;top:80%"></div>
  <div class="mark" style="left:48%;top:62%"></div>
  <div class="mark" style="left:84%;top:44%"></div>
</div>
<p id="who">开发服务的样例地图页。</p>
<script>
  var id = new URLSearchParams(location.search).get('user_id');
  if (id) document.getElementById('who').textContent = '会员 ' + id + ' 的竞赛路线。';
</script>
</body>
</html>
