<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>Advanced_ctrl</name>
    <message>
        <source> 高级功能窗口</source>
        <translation>Advanced settings</translation>
    </message>
    <message>
        <source>MAC地址：</source>
        <translation>MAC address:</translation>
    </message>
    <message>
        <source>1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>时        间：</source>
        <translation>Clock:</translation>
    </message>
    <message>
        <source>同步时间</source>
        <translation>Sync clock</translation>
    </message>
    <message>
        <source>公司信息：</source>
        <translation>Company:</translation>
    </message>
    <message>
        <source>模块视频缓存：</source>
        <translation>Module buffer:</translation>
    </message>
    <message>
        <source>100</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>本地视频缓存：</source>
        <translation>Local buffer:</translation>
    </message>
    <message>
        <source>传输模式 :</source>
        <translation>Transport:</translation>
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
        <translation>Setting refused</translation>
    </message>
    <message>
        <source>The module refused the setting; the window shows the module&apos;s value again. </source>
        <translation>The module refused the setting; the window shows the module&apos;s value again.</translation>
    </message>
</context>
<context>
    <name>Gpio_Ctrl</name>
    <message>
        <source>GPIO控制</source>
        <translation>GPIO lines</translation>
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
        <translation>I2C bus</translation>
    </message>
    <message>
        <source>请用十六进制填写地址和数据：</source>
        <translation>Addresses and data in hexadecimal:</translation>
    </message>
    <message>
        <source>设备地址： 0x</source>
        <translation>Address: 0x</translation>
    </message>
    <message>
        <source>设备子地址：0x</source>
        <translation>Sub-address: 0x</translation>
    </message>
    <message>
        <source>读模式：</source>
        <translation>Read:</translation>
    </message>
    <message>
        <source>有停止位</source>
        <translation>With stop</translation>
    </message>
    <message>
        <source>无停止位</source>
        <translation>No stop</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>读取字节：</source>
        <translation>Bytes:</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>请指定读取字节长度</source>
        <translation>Give the number of bytes to read</translation>
    </message>
    <message>
        <source>I2C操作失败,没有该设备</source>
        <translation>I2C transfer failed: no such device</translation>
    </message>
    <message>
        <source>I2C写入成功 </source>
        <translation>I2C write done</translation>
    </message>
    <message>
        <source>写入数据不能超过128字节</source>
        <translation>At most 128 bytes can be written</translation>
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
        <translation>Device web page</translation>
    </message>
    <message>
        <source>官网入口 </source>
        <translation>Maker web site</translation>
    </message>
    <message>
        <source>Device scan</source>
        <translation>Modules found</translation>
    </message>
    <message>
        <source>Device address</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>alias</source>
        <translation>Alias</translation>
    </message>
    <message>
        <source>Equipment operation</source>
        <translation>Module</translation>
    </message>
    <message>
        <source>Device IP</source>
        <translation>Address</translation>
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
        <translation>Connect</translation>
    </message>
    <message>
        <source>Open video</source>
        <translation>Start video</translation>
    </message>
    <message>
        <source>Video on</source>
        <translation>Start video</translation>
    </message>
    <message>
        <source>Audio on</source>
        <translation>Start audio</translation>
    </message>
    <message>
        <source>format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Resolving</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>frame rate</source>
        <translation>Frame rate</translation>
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
        <translation>Snapshot</translation>
    </message>
    <message>
        <source>Capture maximum</source>
        <translation>Full-size snapshot</translation>
    </message>
    <message>
        <source>Batch capture</source>
        <translation>Batch capture</translation>
    </message>
    <message>
        <source>videotape</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>视频实时参数</source>
        <translation>Live video</translation>
    </message>
    <message>
        <source>格  式:</source>
        <translation>Format:</translation>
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
        <translation>Size:</translation>
    </message>
    <message>
        <source>帧  率:</source>
        <translation>Frame rate:</translation>
    </message>
    <message>
        <source>总帧数:</source>
        <translation>Frames:</translation>
    </message>
    <message>
        <source>帧长度:</source>
        <translation>Frame size:</translation>
    </message>
    <message>
        <source>码  率:</source>
        <translation>Bit rate:</translation>
    </message>
    <message>
        <source>高级功能</source>
        <translation>Tool windows</translation>
    </message>
    <message>
        <source>相机性能预览</source>
        <translation>Camera capabilities</translation>
    </message>
    <message>
        <source>视频控制参数</source>
        <translation>Camera controls</translation>
    </message>
    <message>
        <source>高级设置</source>
        <translation>Advanced settings</translation>
    </message>
    <message>
        <source>串口功能</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>GPIO功能</source>
        <translation>GPIO lines</translation>
    </message>
    <message>
        <source>I2C功能</source>
        <translation>I2C bus</translation>
    </message>
    <message>
        <source>Save a snapshot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save a snapshot at the camera&apos;s largest size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save every frame that arrives, until pressed again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Record the video to a file, until pressed again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remote disconnect  </source>
        <translation>The module closed the connection</translation>
    </message>
    <message>
        <source>Connection error, please check the device and network  </source>
        <translation>Could not reach the module: check it and the network</translation>
    </message>
    <message>
        <source>Operation timed out, please check the network  </source>
        <translation>The module did not answer in time: check the network</translation>
    </message>
    <message>
        <source>Operation failed, the device may not exist  </source>
        <translation>The operation failed: there may be no module at that address</translation>
    </message>
    <message>
        <source>Invalid error code  </source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>Connect Failed </source>
        <translation>Connection failed</translation>
    </message>
    <message>
        <source>Disconnect device </source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>Video start</source>
        <translation>Start video</translation>
    </message>
    <message>
        <source>Audio start</source>
        <translation>Start audio</translation>
    </message>
    <message>
        <source>Connect device  </source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>Video stop </source>
        <translation>Stop video</translation>
    </message>
    <message>
        <source>Video start </source>
        <translation>Start video</translation>
    </message>
    <message>
        <source>Audio stop </source>
        <translation>Stop audio</translation>
    </message>
    <message>
        <source>Audio error </source>
        <translation>Audio error</translation>
    </message>
    <message>
        <source>Audio open error, probably no audio device </source>
        <translation>Could not start audio: there is probably no sound output</translation>
    </message>
    <message>
        <source>Audio start </source>
        <translation>Start audio</translation>
    </message>
    <message>
        <source>Connecting to %1 ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not connect to %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnected from %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The module at %1 was lost at %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Batch capture: %n picture(s) in %1</source>
        <translation>
            <numerusform>Batch capture: %n picture in %1</numerusform>
            <numerusform>Batch capture: %n pictures in %1</numerusform>
        </translation>
    </message>
    <message>
        <source>Snapshot saved: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recording stopped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>REC %1, %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>videotape </source>
        <translation>Record</translation>
    </message>
    <message>
        <source>stop videotape </source>
        <translation>Stop recording</translation>
    </message>
    <message>
        <source>Batch capture </source>
        <translation>Batch capture</translation>
    </message>
    <message>
        <source>Stop batch capture </source>
        <translation>Stop batch</translation>
    </message>
    <message>
        <source>Reconnect automatically</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stopped reconnecting to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reconnecting to %1 (attempt %2) ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gave up reconnecting to %1 after %2 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The module at %1 is back after %2 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recording</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot record: no module is connected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot record: the video format is %1; only MJPEG and H264 can be recorded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot record: the folder %1 cannot be made in %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no space left on the disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file is too large for this disk or its limits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no permission to write there</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the folder is missing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>too many files are open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recording stopped, but it could not be finished: %1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot record: %1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recording stopped: %1; %2 keeps what was recorded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Snapshot not saved: %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>; %n could not be saved (%1)</source>
        <translation>
            <numerusform>; %n could not be saved (%1)</numerusform>
            <numerusform>; %n could not be saved (%1)</numerusform>
        </translation>
    </message>
    <message>
        <source>Allow modules on the local network</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect to and look for modules beyond this computer. Nothing on the way is authenticated or encrypted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modules on the local network are allowed: nothing on the way is authenticated or encrypted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only modules on this computer can be reached</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Local network</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The local network is off: only modules on this computer (127.0.0.1 and the other loopback addresses) can be reached, so %1 was not tried.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allow modules on the local network and connect? Nothing between this computer and the module is authenticated or encrypted: anyone on the network can watch the video and use the module. The window&apos;s menu turns it off again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allow and connect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No sound output (no sound server or audio device): the audio cannot play</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The video format was not changed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The picture size was not changed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The frame rate was not changed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The video did not start: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The video did not stop: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No snapshot was taken: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The audio did not start: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The audio did not stop: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OutputFolders</name>
    <message>
        <source>The working folder %1 cannot be written: pictures go to %2, recordings to %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder %1 cannot be made or written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder the program was started in cannot be written: pictures go to %1, recordings to %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Serial_Ctrl</name>
    <message>
        <source>串口控制</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>属性</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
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
        <translation>Data bits</translation>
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
        <translation>Stop bits</translation>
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
        <translation>Parity</translation>
    </message>
    <message>
        <source>NONE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ODD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EVEN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SPACE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>超时时间</source>
        <translation>Timeout</translation>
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
        <translation>Clear all</translation>
    </message>
    <message>
        <source>接收</source>
        <translation>Received</translation>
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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清空接收</source>
        <translation>Clear received</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>自动发送</source>
        <translation>Repeat</translation>
    </message>
    <message>
        <source>ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清空发送</source>
        <translation>Clear sent</translation>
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
        <translation>Setting refused</translation>
    </message>
    <message>
        <source>The module refused the serial setting; the window shows the module&apos;s settings again. </source>
        <translation>The module refused the serial setting; the window shows the module&apos;s settings again.</translation>
    </message>
    <message>
        <source>The serial passthrough did not open: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the module did not answer in time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the connection to the module is lost</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the module refused (status %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not sent: %1.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VideoAbiltiy_view</name>
    <message>
        <source>摄像头性能</source>
        <translation>Camera capabilities</translation>
    </message>
    <message>
        <source>No.%1 : %2</source>
        <translation>Format %1: %2</translation>
    </message>
    <message>
        <source>%1 %2x%3 : maxfps : %4fps</source>
        <translation>%1 %2x%3  up to %4 fps</translation>
    </message>
</context>
<context>
    <name>VideoDisplay</name>
    <message>
        <source>Video Display</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>video display:</source>
        <translation>Video: </translation>
    </message>
    <message>
        <source>H.264: not displayed, being recorded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>H.264: not displayed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Double view</source>
        <translation>Double view</translation>
    </message>
    <message>
        <source>Full screen</source>
        <translation>Full screen</translation>
    </message>
</context>
<context>
    <name>video_ctrl</name>
    <message>
        <source>视频控制参数</source>
        <translation>Camera controls</translation>
    </message>
    <message>
        <source>亮  度</source>
        <translation>Brightness</translation>
    </message>
    <message>
        <source>对比度</source>
        <translation>Contrast</translation>
    </message>
    <message>
        <source>饱  和</source>
        <translation>Saturation</translation>
    </message>
    <message>
        <source>色  调</source>
        <translation>Hue</translation>
    </message>
    <message>
        <source>白平衡</source>
        <translation>White balance</translation>
    </message>
    <message>
        <source>伽  马</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>增  益</source>
        <translation>Gain</translation>
    </message>
    <message>
        <source>清晰度</source>
        <translation>Sharpness</translation>
    </message>
    <message>
        <source>背光补偿</source>
        <translation>Backlight</translation>
    </message>
    <message>
        <source>曝  光</source>
        <translation>Exposure</translation>
    </message>
    <message>
        <source>复位</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Setting refused </source>
        <translation>Setting refused</translation>
    </message>
    <message>
        <source>The camera refused the change; the controls show its values again. </source>
        <translation>The camera refused the change; the controls show its values again.</translation>
    </message>
</context>
</TS>
