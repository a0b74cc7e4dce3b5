{"rule":1,"msg":"","info":{"lastest_version":"2.1.0","release_notes":"1. 我的页面全新改版\n2. 常见问题与意见反馈\n3. 修复了已知问题","update_url":"https://example.com/korvane/download"}}
