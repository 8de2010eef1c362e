<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Advanced_ctrl</name>
    <message>
        <source> 高级功能窗口</source>
        <translation>高级设置</translation>
    </message>
    <message>
        <source>MAC地址：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>时        间：</source>
        <translation>时间：</translation>
    </message>
    <message>
        <source>同步时间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>公司信息：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>模块视频缓存：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>100</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>本地视频缓存：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>传输模式 :</source>
        <translation>传输模式：</translation>
    </message>
    <message>
        <source>TCP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DRUNO</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Setting refused </source>
        <translation>设置被拒绝</translation>
    </message>
    <message>
        <source>The module refused the setting; the window shows the module&apos;s value again. </source>
        <translation>模块拒绝了该设置；窗口重新显示模块的值。</translation>
    </message>
</context>
<context>
    <name>Gpio_Ctrl</name>
    <message>
        <source>GPIO控制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GPIO1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GPIO2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GPIO3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GPIO4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GPIO5</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>I2C_Ctrl</name>
    <message>
        <source>I2C控制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请用十六进制填写地址和数据：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备地址： 0x</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备子地址：0x</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>读模式：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>有停止位</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无停止位</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>读取</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>读取字节：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>写入</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请指定读取字节长度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I2C操作失败,没有该设备</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I2C写入成功 </source>
        <translation>I2C写入成功</translation>
    </message>
    <message>
        <source>写入数据不能超过128字节</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Ostrel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>border-image: url(:/logo.png);</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备Web设置</source>
        <translation>设备网页设置</translation>
    </message>
    <message>
        <source>官网入口 </source>
        <translation>官网入口</translation>
    </message>
    <message>
        <source>Device scan</source>
        <translation>设备扫描</translation>
    </message>
    <message>
        <source>Device address</source>
        <translation>设备地址</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>编号</translation>
    </message>
    <message>
        <source>alias</source>
        <translation>别名</translation>
    </message>
    <message>
        <source>Equipment operation</source>
        <translation>设备操作</translation>
    </message>
    <message>
        <source>Device IP</source>
        <translation>设备IP</translation>
    </message>
    <message>
        <source>192.168.100.254</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>border-image: url(:/disconnect.png);</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect device</source>
        <translation>连接设备</translation>
    </message>
    <message>
        <source>Open video</source>
        <translation>打开视频</translation>
    </message>
    <message>
        <source>Video on</source>
        <translation>开始视频</translation>
    </message>
    <message>
        <source>Audio on</source>
        <translation>开始音频</translation>
    </message>
    <message>
        <source>format</source>
        <translation>格式</translation>
    </message>
    <message>
        <source>Resolving</source>
        <translation>分辨率</translation>
    </message>
    <message>
        <source>frame rate</source>
        <translation>帧率</translation>
    </message>
    <message>
        <source>1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>120</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photograph</source>
        <translation>拍照</translation>
    </message>
    <message>
        <source>Capture maximum</source>
        <translation>最大分辨率拍照</translation>
    </message>
    <message>
        <source>Batch capture</source>
        <translation>连续拍照</translation>
    </message>
    <message>
        <source>videotape</source>
        <translation>录像</translation>
    </message>
    <message>
        <source>视频实时参数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>格  式:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>_</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>color:red</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>分辨率:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>帧  率:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>总帧数:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>帧长度:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>码  率:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>高级功能</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>相机性能预览</source>
        <translation>摄像头性能</translation>
    </message>
    <message>
        <source>视频控制参数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>高级设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口功能</source>
        <translation>串口控制</translation>
    </message>
    <message>
        <source>GPIO功能</source>
        <translation>GPIO控制</translation>
    </message>
    <message>
        <source>I2C功能</source>
        <translation>I2C控制</translation>
    </message>
    <message>
        <source>Save a snapshot</source>
        <translation>保存一张快照</translation>
    </message>
    <message>
        <source>Save a snapshot at the camera&apos;s largest size</source>
        <translation>以摄像头最大分辨率保存快照</translation>
    </message>
    <message>
        <source>Save every frame that arrives, until pressed again</source>
        <translation>保存收到的每一帧，再按一次停止</translation>
    </message>
    <message>
        <source>Record the video to a file, until pressed again</source>
        <translation>把视频录制到文件，再按一次停止</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <source>Remote disconnect  </source>
        <translation>远端断开连接</translation>
    </message>
    <message>
        <source>Connection error, please check the device and network  </source>
        <translation>连接错误，请检查设备和网络</translation>
    </message>
    <message>
        <source>Operation timed out, please check the network  </source>
        <translation>操作超时，请检查网络</translation>
    </message>
    <message>
        <source>Operation failed, the device may not exist  </source>
        <translation>操作失败，设备可能不存在</translation>
    </message>
    <message>
        <source>Invalid error code  </source>
        <translation>无效的错误码</translation>
    </message>
    <message>
        <source>Connect Failed </source>
        <translation>连接失败</translation>
    </message>
    <message>
        <source>Disconnect device </source>
        <translation>断开设备</translation>
    </message>
    <message>
        <source>Video start</source>
        <translation>开始视频</translation>
    </message>
    <message>
        <source>Audio start</source>
        <translation>开始音频</translation>
    </message>
    <message>
        <source>Connect device  </source>
        <translation>连接设备</translation>
    </message>
    <message>
        <source>Video stop </source>
        <translation>停止视频</translation>
    </message>
    <message>
        <source>Video start </source>
        <translation>开始视频</translation>
    </message>
    <message>
        <source>Audio stop </source>
        <translation>停止音频</translation>
    </message>
    <message>
        <source>Audio error </source>
        <translation>音频错误</translation>
    </message>
    <message>
        <source>Audio open error, probably no audio device </source>
        <translation>音频打开失败，可能没有音频设备</translation>
    </message>
    <message>
        <source>Audio start </source>
        <translation>开始音频</translation>
    </message>
    <message>
        <source>Connecting to %1 ...</source>
        <translation>正在连接 %1 ...</translation>
    </message>
    <message>
        <source>Connected to %1</source>
        <translation>已连接 %1</translation>
    </message>
    <message>
        <source>Could not connect to %1: %2</source>
        <translation>无法连接 %1：%2</translation>
    </message>
    <message>
        <source>Disconnected from %1</source>
        <translation>已断开 %1</translation>
    </message>
    <message>
        <source>The module at %1 was lost at %2</source>
        <translation>%1 的设备于 %2 失去连接</translation>
    </message>
    <message numerus="yes">
        <source>Batch capture: %n picture(s) in %1</source>
        <translation>
            <numerusform>连续拍照：%1 中已保存 %n 张</numerusform>
        </translation>
    </message>
    <message>
        <source>Snapshot saved: %1</source>
        <translation>快照已保存：%1</translation>
    </message>
    <message>
        <source>Recording stopped</source>
        <translation>录像已停止</translation>
    </message>
    <message>
        <source>REC %1, %2</source>
        <translation>录像 %1，%2</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>videotape </source>
        <translation>录像</translation>
    </message>
    <message>
        <source>stop videotape </source>
        <translation>停止录像</translation>
    </message>
    <message>
        <source>Batch capture </source>
        <translation>连续拍照</translation>
    </message>
    <message>
        <source>Stop batch capture </source>
        <translation>停止连续拍照</translation>
    </message>
    <message>
        <source>Reconnect automatically</source>
        <translation>自动重新连接</translation>
    </message>
    <message>
        <source>Stopped reconnecting to %1</source>
        <translation>已停止重新连接 %1</translation>
    </message>
    <message>
        <source>Reconnecting to %1 (attempt %2) ...</source>
        <translation>正在重新连接 %1（第 %2 次）...</translation>
    </message>
    <message>
        <source>Gave up reconnecting to %1 after %2 s</source>
        <translation>%2 秒后放弃重新连接 %1</translation>
    </message>
    <message>
        <source>The module at %1 is back after %2 s</source>
        <translation>%1 的设备在 %2 秒后恢复连接</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>录像</translation>
    </message>
    <message>
        <source>Cannot record: no module is connected.</source>
        <translation>无法录像：没有连接设备。</translation>
    </message>
    <message>
        <source>Cannot record: the video format is %1; only MJPEG and H264 can be recorded.</source>
        <translation>无法录像：视频格式为 %1，只能录制 MJPEG 和 H264。</translation>
    </message>
    <message>
        <source>Cannot record: the folder %1 cannot be made in %2.</source>
        <translation>无法录像：无法在 %2 中创建文件夹 %1。</translation>
    </message>
    <message>
        <source>no space left on the disk</source>
        <translation>磁盘空间已满</translation>
    </message>
    <message>
        <source>the file is too large for this disk or its limits</source>
        <translation>文件超出了此磁盘或系统允许的大小</translation>
    </message>
    <message>
        <source>no permission to write there</source>
        <translation>没有写入权限</translation>
    </message>
    <message>
        <source>the folder is missing</source>
        <translation>文件夹不存在</translation>
    </message>
    <message>
        <source>too many files are open</source>
        <translation>打开的文件过多</translation>
    </message>
    <message>
        <source>Recording stopped, but it could not be finished: %1 (%2)</source>
        <translation>录像已停止，但未能正常结束：%1（%2）</translation>
    </message>
    <message>
        <source>Cannot record: %1 (%2)</source>
        <translation>无法录像：%1（%2）</translation>
    </message>
    <message>
        <source>Recording stopped: %1; %2 keeps what was recorded</source>
        <translation>录像已停止：%1；已录下的内容保存在 %2 中</translation>
    </message>
    <message>
        <source>Snapshot not saved: %1: %2</source>
        <translation>快照未保存：%1：%2</translation>
    </message>
    <message numerus="yes">
        <source>; %n could not be saved (%1)</source>
        <translation>
            <numerusform>；%n 张无法保存（%1）</numerusform>
        </translation>
    </message>
    <message>
        <source>Allow modules on the local network</source>
        <translation>允许连接局域网中的模块</translation>
    </message>
    <message>
        <source>Connect to and look for modules beyond this computer. Nothing on the way is authenticated or encrypted.</source>
        <translation>连接并搜索本机以外的模块。传输过程没有身份验证，也没有加密。</translation>
    </message>
    <message>
        <source>Modules on the local network are allowed: nothing on the way is authenticated or encrypted</source>
        <translation>已允许局域网中的模块：传输过程没有身份验证，也没有加密</translation>
    </message>
    <message>
        <source>Only modules on this computer can be reached</source>
        <translation>只能连接本机上的模块</translation>
    </message>
    <message>
        <source>Local network</source>
        <translation>局域网</translation>
    </message>
    <message>
        <source>The local network is off: only modules on this computer (127.0.0.1 and the other loopback addresses) can be reached, so %1 was not tried.</source>
        <translation>局域网已关闭：只能连接本机上的模块（127.0.0.1 及其他回环地址），因此没有尝试连接 %1。</translation>
    </message>
    <message>
        <source>Allow modules on the local network and connect? Nothing between this computer and the module is authenticated or encrypted: anyone on the network can watch the video and use the module. The window&apos;s menu turns it off again.</source>
        <translation>允许连接局域网中的模块并立即连接吗？本机与模块之间的传输没有身份验证，也没有加密：网络上的任何人都能观看视频并操作模块。可在窗口的菜单中重新关闭。</translation>
    </message>
    <message>
        <source>Allow and connect</source>
        <translation>允许并连接</translation>
    </message>
    <message>
        <source>No sound output (no sound server or audio device): the audio cannot play</source>
        <translation>没有声音输出（没有声音服务器或音频设备）：音频无法播放</translation>
    </message>
    <message>
        <source>The video format was not changed: %1</source>
        <translation>视频格式未更改：%1</translation>
    </message>
    <message>
        <source>The picture size was not changed: %1</source>
        <translation>分辨率未更改：%1</translation>
    </message>
    <message>
        <source>The frame rate was not changed: %1</source>
        <translation>帧率未更改：%1</translation>
    </message>
    <message>
        <source>The video did not start: %1</source>
        <translation>视频未能开始：%1</translation>
    </message>
    <message>
        <source>The video did not stop: %1</source>
        <translation>视频未能停止：%1</translation>
    </message>
    <message>
        <source>No snapshot was taken: %1</source>
        <translation>未能拍照：%1</translation>
    </message>
    <message>
        <source>The audio did not start: %1</source>
        <translation>音频未能开始：%1</translation>
    </message>
    <message>
        <source>The audio did not stop: %1</source>
        <translation>音频未能停止：%1</translation>
    </message>
</context>
<context>
    <name>OutputFolders</name>
    <message>
        <source>The working folder %1 cannot be written: pictures go to %2, recordings to %3</source>
        <translation>无法写入工作文件夹 %1：图片保存到 %2，录像保存到 %3</translation>
    </message>
    <message>
        <source>The folder %1 cannot be made or written</source>
        <translation>无法创建或写入文件夹 %1</translation>
    </message>
    <message>
        <source>The folder the program was started in cannot be written: pictures go to %1, recordings to %2</source>
        <translation>无法写入启动程序时所在的文件夹：图片保存到 %1，录像保存到 %2</translation>
    </message>
</context>
<context>
    <name>Serial_Ctrl</name>
    <message>
        <source>串口控制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>属性</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>波特率</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>300</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1200</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2400</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4800</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>9600</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>19200</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>38400</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>57600</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>115200</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>230400</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据位</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>7</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>停止位</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>校验位</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NONE</source>
        <translation>无校验</translation>
    </message>
    <message>
        <source>ODD</source>
        <translation>奇校验</translation>
    </message>
    <message>
        <source>EVEN</source>
        <translation>偶校验</translation>
    </message>
    <message>
        <source>SPACE</source>
        <translation>空格校验</translation>
    </message>
    <message>
        <source>超时时间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>100ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>200ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>300ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>500ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1000ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2000ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全部清空</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>接收</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>color: rgb(0, 0, 255);</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ASCII</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hex</source>
        <translation>HEX</translation>
    </message>
    <message>
        <source>清空接收</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动发送</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清空发送</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>color: rgb(255, 0, 0);</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Setting refused </source>
        <translation>设置被拒绝</translation>
    </message>
    <message>
        <source>The module refused the serial setting; the window shows the module&apos;s settings again. </source>
        <translation>模块拒绝了串口设置；窗口重新显示模块的设置。</translation>
    </message>
    <message>
        <source>The serial passthrough did not open: %1.</source>
        <translation>串口透传未能打开：%1。</translation>
    </message>
    <message>
        <source>the module did not answer in time</source>
        <translation>设备没有及时应答</translation>
    </message>
    <message>
        <source>the connection to the module is lost</source>
        <translation>与设备的连接已断开</translation>
    </message>
    <message>
        <source>the module refused (status %1)</source>
        <translation>设备拒绝（状态 %1）</translation>
    </message>
    <message>
        <source>Not sent: %1.</source>
        <translation>未发送：%1。</translation>
    </message>
</context>
<context>
    <name>VideoAbiltiy_view</name>
    <message>
        <source>摄像头性能</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No.%1 : %2</source>
        <translation>格式%1：%2</translation>
    </message>
    <message>
        <source>%1 %2x%3 : maxfps : %4fps</source>
        <translation>%1 %2x%3  最高 %4 帧/秒</translation>
    </message>
</context>
<context>
    <name>VideoDisplay</name>
    <message>
        <source>Video Display</source>
        <translation>视频显示</translation>
    </message>
    <message>
        <source>video display:</source>
        <translation>视频显示:</translation>
    </message>
    <message>
        <source>H.264: not displayed, being recorded</source>
        <translation>H.264：不显示，正在录像</translation>
    </message>
    <message>
        <source>H.264: not displayed</source>
        <translation>H.264：不显示</translation>
    </message>
    <message>
        <source>Double view</source>
        <translation>双画面</translation>
    </message>
    <message>
        <source>Full screen</source>
        <translation>全屏</translation>
    </message>
</context>
<context>
    <name>video_ctrl</name>
    <message>
        <source>视频控制参数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>亮  度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>对比度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>饱  和</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>色  调</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>白平衡</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>伽  马</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>增  益</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清晰度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>背光补偿</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>曝  光</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复位</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Setting refused </source>
        <translation>设置被拒绝</translation>
    </message>
    <message>
        <source>The camera refused the change; the controls show its values again. </source>
        <translation>相机拒绝了该修改；控件重新显示相机的值。</translation>
    </message>
</context>
</TS>
